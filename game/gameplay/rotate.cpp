#include "game/gameplay/rotate.h"

#include "engine/time/clock.h"

namespace game {

void Rotate::start() { euler_ = object().euler(); }

void Rotate::update() {
  euler_.y += kDegreesPerSecond * clock().deltaTime();
  object().setEuler(euler_);
}

}  // namespace game
