#pragma once

#include <cstddef>
#include <vector>

namespace sl {

// A list of live items in which each item keeps its own slot, so joining and
// leaving cost O(1): a leaver's place goes to the last entry (order is not
// kept). `slot` names the item's slot field.
inline constexpr size_t kNotListed = static_cast<size_t>(-1);

template <class T>
void joinLiveList(std::vector<T*>& list, T& item, size_t T::*slot) {
  if (item.*slot != kNotListed) return;
  item.*slot = list.size();
  list.push_back(&item);
}

template <class T>
void leaveLiveList(std::vector<T*>& list, T& item, size_t T::*slot) {
  const size_t at = item.*slot;
  if (at == kNotListed) return;
  T* last = list.back();
  list[at] = last;
  last->*slot = at;
  list.pop_back();
  item.*slot = kNotListed;
}

}  // namespace sl
