#pragma once

#include "engine/core/component.h"

namespace game {

// Bound to animation events: each hides its object, and the start operation
// hands the run to the player.
class AnimOff : public sl::Component {
 public:
  void SetFalse();
  void AnimationsTrue();
  void dest();
  void Animstart();
  // Starts the active vehicle's hand-over; the sequence is this object's.
  void StartGame();
};

class StartAnimation : public sl::Component {
 public:
  void StartGame();
};

}  // namespace game
