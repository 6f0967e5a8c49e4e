/*
 * Scales both input axes by speed and frame time, then turns that step by the object's rotation
 * before translating.
 */
#include "game/gameplay/movement.h"

#include "engine/core/engine.h"

namespace game {

void movement::update() {
  const sl::Input& in = engine().input();
  const float dt = clock().deltaTime();
  const glm::vec3 local(in.axis("Horizontal") * dt * speed, 0.0f, in.axis("Vertical") * dt * speed);
  object().translate(object().rotation() * local);
}

}  // namespace game
