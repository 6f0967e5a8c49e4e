#pragma once

#include "engine/core/component.h"

namespace game {

// Moves its object along its own axes with the "Horizontal" and "Vertical"
// input axes (keyboard or gamepad; both read 0 on a touch-only device).
class movement : public sl::Component {
 public:
  float speed = 10.0f;  // units per second

  void update() override;
};

}  // namespace game
