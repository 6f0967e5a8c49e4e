#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"

namespace game {

// What the vehicle needs to know about a ghost car: its wheels, in the order
// of the vehicle's own wheel list, and the materials that change colour
// while the player overlaps it.
class Tyers : public sl::Component {
 public:
  std::vector<sl::Ref<sl::Object>> wheels;
  std::vector<sl::MaterialPtr> CarMaterials;
  glm::vec4 OldColor{1.0f};
  glm::vec4 NewColor{1.0f};

  // NewColor while overlapping, OldColor otherwise, on every CarMaterials entry.
  void showOverlap(bool overlapping);
};

}  // namespace game
