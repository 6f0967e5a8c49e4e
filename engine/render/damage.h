#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace sl {

// One thing a frame draws: a hash of how it looks and the window pixels it
// may touch (min x, min y, max x, max y; y down).
struct DrawnItem {
  uint64_t hash = 0;
  glm::vec4 rect{0.0f};
};

// The part of the window that differs between two frames' lists: the union
// of the rects of the items found in one list and not in the other (both are
// sorted in place). False when the lists hold the same items.
bool damagedArea(std::vector<DrawnItem>& now, std::vector<DrawnItem>& before, glm::vec4& area);

}  // namespace sl
