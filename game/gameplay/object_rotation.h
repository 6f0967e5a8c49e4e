#pragma once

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
};

}  // namespace game
