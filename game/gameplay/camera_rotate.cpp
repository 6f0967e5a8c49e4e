/*
 * Eases a turn rate `x`, in degrees per frame, from the touch input and then applies it around the
 * vehicle, if there is one. A single finger at rest leaves `x` as it was, so the orbit keeps
 * turning; two or more fingers count as none.
 */
#include "game/gameplay/camera_rotate.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/time/clock.h"

namespace game {
namespace {

float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void CameraRotate::update() {
  const float dt = clock().deltaTime();
  const sl::Input& input = engine().input();
  sl::Camera* cam = sl::Camera::main();
  if (input.touchCount() == 1) {
    const sl::Touch& t = input.touch(0);
    if (t.phase == sl::TouchPhase::Moved) {
      // The drag is capped at 2 either way, so at the default speed of 5 the rate eases towards 10
      // degrees a frame at most.
      x = lerp(x, std::clamp(t.deltaPosition.x, -2.0f, 2.0f) * cameraRotateSpeed, 3.0f * dt);
      if (cam) cam->setFieldOfView(lerp(std::clamp(cam->fieldOfView(), 50.0f, 60.0f), 50.0f, dt));
    }
  } else {
    x = lerp(x, simplerotate * 0.02f, 3.0f * dt);
    if (cam) cam->setFieldOfView(lerp(cam->fieldOfView(), 60.0f, dt));
  }
  if (!vehicleRoot) return;
  // Round the vertical world axis through the vehicle.
  const glm::vec3 pivot = vehicleRoot->position();
  const glm::quat turn = glm::angleAxis(glm::radians(x), glm::vec3(0, 1, 0));
  sl::Object& self = object();
  // Offset and orientation take the same turn, so the distance and the view of the vehicle are
  // kept.
  self.setPosition(pivot + turn * (self.position() - pivot));
  self.setRotation(turn * self.rotation());
}

}  // namespace game
