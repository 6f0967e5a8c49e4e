#pragma once

#include <algorithm>
#include <iterator>

namespace sl {

// A stable sort that allocates nothing, for the short lists a frame sorts
// (cameras, canvases): std::stable_sort takes a buffer from the heap on
// every call.
template <class It, class Less>
void smallStableSort(It first, It last, Less less) {
  if (first == last) return;
  for (It i = std::next(first); i != last; ++i) {
    for (It j = i; j != first && less(*j, *std::prev(j)); --j) std::iter_swap(j, std::prev(j));
  }
}

}  // namespace sl
