#include "engine/vehicle/follow_camera.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/time/clock.h"

namespace sl {
namespace {

// Heading of a direction about +Y in degrees (0 along +Z, 90 along +X); false
// when the direction is (nearly) vertical and has none.
bool headingOf(const glm::vec3& dir, float& degrees) {
  if (dir.x * dir.x + dir.z * dir.z < 1e-8f) return false;
  degrees = glm::degrees(std::atan2(dir.x, dir.z));
  return true;
}

float easeFraction(float damping, float dt) {
  if (damping <= 0.0f || dt <= 0.0f) return 0.0f;
  return 1.0f - std::exp(-damping * dt);
}

}  // namespace

void FollowCamera::lateUpdate() {
  Object* t = target_.get();
  if (!t) return;
  Object& self = object();
  const float dt = clock().deltaTime();

  const glm::vec3 targetPos = t->position();
  float wanted = 0.0f;
  float current = 0.0f;
  bool haveWanted = headingOf(t->forward(), wanted);
  bool haveCurrent = headingOf(self.forward(), current);
  if (!haveCurrent) current = haveWanted ? wanted : 0.0f;
  if (!haveWanted) wanted = current;
  // Shortest way round.
  float delta = std::remainder(wanted - current, 360.0f);
  float heading = current + delta * easeFraction(rotationDamping, dt);

  float wantedHeight = targetPos.y + height;
  float currentHeight = self.position().y;
  float h = currentHeight + (wantedHeight - currentHeight) * easeFraction(heightDamping, dt);

  float rad = glm::radians(heading);
  glm::vec3 back(std::sin(rad), 0.0f, std::cos(rad));
  glm::vec3 pos = targetPos - back * distance;
  pos.y = h;
  self.setPosition(pos);
  self.lookAt(targetPos);
}

}  // namespace sl
