/*
 * Each physics step moves the object from where it now stands towards child `num` of `parent`, by
 * a share `t` that grows from 0 until it arrives; then OnNext() resets `t` and selects the next
 * child. Positions swing around the world origin instead of following a straight line.
 */
#include "game/gameplay/cam_lerp_main.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/gameplay/car_physics.h"

namespace game {
namespace {

// Direction from the origin and distance from the origin interpolated apart.
glm::vec3 slerpPosition(const glm::vec3& a, const glm::vec3& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float la = glm::length(a), lb = glm::length(b);
  // A point at the origin has no direction to normalise.
  if (la < 1e-6f || lb < 1e-6f) return glm::mix(a, b, t);
  const glm::vec3 da = a / la, db = b / lb;
  const float cosAngle = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
  const float angle = std::acos(cosAngle);
  glm::vec3 dir;
  if (angle < 1e-5f) {
    // Nearly parallel directions would divide by a sine close to 0.
    dir = glm::normalize(glm::mix(da, db, t));
  } else {
    dir = (std::sin((1.0f - t) * angle) * da + std::sin(t * angle) * db) / std::sin(angle);
  }
  return dir * glm::mix(la, lb, t);
}

}  // namespace

void CamLerp_Main::fixedUpdate() {
  if (!parent || num >= static_cast<int>(parent->childCount()) || num < 0) return;
  sl::Object& target = *parent->child(static_cast<size_t>(num));
  if (sameSpot(object().position(), target.position())) {
    OnNext();
    sl::log::info("Chal Para");
    return;
  }
  object().setPosition(slerpPosition(object().position(), target.position(), t));
  object().setRotation(glm::slerp(object().rotation(), target.rotation(), std::clamp(t, 0.0f, 1.0f)));
  t += clock().deltaTime() / time2reach;
}

void CamLerp_Main::OnNext() {
  t = 0.0f;
  ++num;
  const int count = parent ? static_cast<int>(parent->childCount()) : 0;
  // Stops at the last child: with 3 children, 2 stays 2. Without children it becomes -1, which
  // fixedUpdate() ignores.
  if (num >= count - 1) num = count - 1;
}

void CamLerp_Main::OnPrevious() {
  t = 0.0f;
  --num;
  if (num <= 0) num = 0;
}

void CamLerp_Main::OnLoop() { ++num; }

}  // namespace game
