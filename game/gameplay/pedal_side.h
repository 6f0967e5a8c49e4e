#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// Keeps a driving control on the pedals' side of the stored layout: placed
// for the left-hand layout, its x is mirrored while "ControlDirection" is 1.
class PedalSide : public sl::Component {
 public:
  void awake() override;
  void update() override;

 private:
  float leftX_ = 0.0f;
};

}  // namespace game
