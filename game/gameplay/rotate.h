#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace game {

// Spins its object about the world vertical, keeping its initial tilt.
class Rotate : public sl::Component {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  void start() override;
  void update() override;

 private:
  glm::vec3 euler_{0.0f};  // degrees
};

}  // namespace game
