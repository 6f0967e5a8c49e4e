#include "engine/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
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

const RigidBody* bodyOf(Object* o) {
  for (; o; o = o->parent()) {
    if (auto* b = o->get<RigidBody>()) return b;
  }
  return nullptr;
}

}  // namespace

float FollowCamera::clearDistance(const glm::vec3& from, const glm::vec3& to, float wanted, float dt) {
  PhysicsWorld* world = PhysicsWorld::of(engine());
  float free = wanted;
  if (world && wanted > 1e-4f) {
    // Only the static world: the car itself, debris and ghosts do not push.
    const glm::vec3 dir = (to - from) / wanted;
    const RigidBody* own = bodyOf(target_.get());
    auto hit = world->sphereCast(from, dir, clearance, wanted, QueryTriggers::Ignore, QueryBodies::StaticOnly, own);
    // Something the target itself is passing through (a banner over a jump)
    // is not between it and the camera: look again from beyond it.
    constexpr float kSkip = 1.5f;
    if (hit && hit->distance < 0.5f && wanted > kSkip) {
      hit = world->sphereCast(from + dir * kSkip, dir, clearance, wanted - kSkip, QueryTriggers::Ignore,
                              QueryBodies::StaticOnly, own);
      if (hit) hit->distance += kSkip;
    }
    if (hit) free = std::max(0.0f, hit->distance - 0.05f);
  }
  if (clear_ < 0.0f || free <= clear_) {
    clear_ = free;
  } else {
    clear_ += (free - clear_) * easeFraction(recoverRate, dt);
  }
  return clear_;
}

// Nearer than this the camera would sit in the car itself.
constexpr float kClosest = 2.5f;

void FollowCamera::lateUpdate() {
  Object* t = target_.get();
  if (!t) {
    placedOnce_ = false;
    clear_ = -1.0f;
    return;
  }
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
  if (!placedOnce_ || glm::any(glm::notEqual(self.position(), placed_))) easedHeight_ = self.position().y;
  float h = easedHeight_ + (wantedHeight - easedHeight_) * easeFraction(heightDamping, dt);
  easedHeight_ = h;

  float rad = glm::radians(heading);
  glm::vec3 back(std::sin(rad), 0.0f, std::cos(rad));
  glm::vec3 pos = targetPos - back * distance;
  pos.y = h;
  if (clearance > 0.0f) {
    const float full = glm::length(pos - targetPos);
    if (full > 1e-4f) {
      const float allowed = clearDistance(targetPos, pos, full, dt);
      if (allowed < full) pos = targetPos + (pos - targetPos) * (std::max(allowed, kClosest) / full);
    }
  }
  self.setPosition(pos);
  self.lookAt(targetPos);
  placed_ = self.position();
  placedOnce_ = true;
}

}  // namespace sl
