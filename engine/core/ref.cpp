/*
 * Gives each target a slot in the shared table and takes it back on destruction, reusing the last
 * freed slot first.
 */
#include "engine/core/ref.h"

namespace sl {
namespace detail {

static std::vector<uint32_t>& freeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

}  // namespace detail

RefTarget::RefTarget() {
  auto& slots = detail::refSlots();
  auto& free = detail::freeSlots();
  if (!free.empty()) {
    slot_ = free.back();
    free.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[slot_].target = this;
  // A reused slot keeps the generation its last release moved on to, so older Refs do not match.
  generation_ = slots[slot_].generation;
}

RefTarget::~RefTarget() {
  auto& slot = detail::refSlots()[slot_];
  slot.target = nullptr;
  // Generation 0 means "empty ref"; skip it on wrap.
  if (++slot.generation == 0) slot.generation = 1;
  detail::freeSlots().push_back(slot_);
}

}  // namespace sl
