#include "game/gameplay/object_rotation.h"

#include "engine/time/clock.h"

namespace game {

void ObjectRotation::update() {
  const float angle = glm::radians(speed * clock().deltaTime());
  sl::Object& o = object();
  if (x) o.setLocalRotation(o.localRotation() * glm::angleAxis(angle, glm::vec3(1, 0, 0)));
  if (y) o.setLocalRotation(o.localRotation() * glm::angleAxis(angle, glm::vec3(0, 1, 0)));
  if (z) o.setLocalRotation(o.localRotation() * glm::angleAxis(angle, glm::vec3(0, 0, 1)));
}

}  // namespace game
