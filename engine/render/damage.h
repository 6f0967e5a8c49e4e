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
// The same as a few boxes, at most `most`: rects that overlap or lie close
// share one, so that two small changes far apart (a tutorial hand, a card
// that pulses) are not drawn again as all that lies between them.
bool damagedAreas(std::vector<DrawnItem>& now, std::vector<DrawnItem>& before, std::vector<glm::vec4>& areas,
                  size_t most = 4);

}  // namespace sl
