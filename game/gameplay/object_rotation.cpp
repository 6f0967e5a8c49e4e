/*
 * Turns the object a little each frame by multiplying a cached quaternion onto its local rotation.
 */
#include "game/gameplay/object_rotation.h"

#include "engine/time/clock.h"

namespace game {

void ObjectRotation::update() {
  const float dt = clock().deltaTime();
  const int axes = (x ? 1 : 0) | (y ? 2 : 0) | (z ? 4 : 0);
  if (axes == 0) return;
  // The cached axes start at -1, which no flag mix gives (x and z make 5), so the first turning
  // frame builds the step.
  if (dt != stepDt_ || speed != stepSpeed_ || axes != stepAxes_) {
    stepDt_ = dt;
    stepSpeed_ = speed;
    stepAxes_ = axes;
    const float angle = glm::radians(speed * dt);
    step_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (x) step_ = step_ * glm::angleAxis(angle, glm::vec3(1, 0, 0));
    if (y) step_ = step_ * glm::angleAxis(angle, glm::vec3(0, 1, 0));
    if (z) step_ = step_ * glm::angleAxis(angle, glm::vec3(0, 0, 1));
  }
  sl::Object& o = object();
  o.setLocalRotation(o.localRotation() * step_);
}

}  // namespace game
