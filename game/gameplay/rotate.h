#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace game {

// Spins its object about the world vertical, keeping its initial tilt.
class Rotate : public sl::Component {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  void start() override;
  void update() override;

 private:
  // The world vertical seen from the parent, and the turn of one frame
  // about it (worked out again only when the frame time changes).
  glm::vec3 axis_{0.0f, 1.0f, 0.0f};
  glm::quat step_{1.0f, 0.0f, 0.0f, 0.0f};
  float stepDt_ = -1.0f;
};

}  // namespace game
