#include "game/gameplay/rotate.h"

#include "engine/core/engine.h"
#include "engine/time/clock.h"

namespace game {

void Rotate::start() {
  const sl::Object* parent = object().parent();
  axis_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * glm::vec3(0, 1, 0)) : glm::vec3(0, 1, 0);
}

// An incremental turn: one product a frame instead of rebuilding the world
// rotation from Euler angles.
void Rotate::update() {
  // Only ever seen (a pickup's trigger stays as built): headless, dozens of
  // spinning coins are work for nobody.
  if (engine().headless()) return;
  const float dt = clock().deltaTime();
  if (dt != stepDt_) {
    stepDt_ = dt;
    step_ = glm::angleAxis(glm::radians(kDegreesPerSecond * dt), axis_);
  }
  object().setLocalRotation(step_ * object().localRotation());
}

}  // namespace game
