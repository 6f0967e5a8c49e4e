#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace game {

// Spins its object about its own axes, x then y then z.
class ObjectRotation : public sl::Component {
 public:
  float speed = 0.0f;  // degrees per second
  bool x = false;
  bool y = false;
  bool z = false;

  void update() override;

 private:
  // One frame's turn, worked out again only when the frame time, the speed
  // or the axes change.
  glm::quat step_{1.0f, 0.0f, 0.0f, 0.0f};
  float stepDt_ = -1.0f;
  float stepSpeed_ = 0.0f;
  int stepAxes_ = -1;
};

}  // namespace game
