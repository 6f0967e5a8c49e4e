/*
 * Converts between world space and screen pixels, and keeps the list of enabled cameras. The
 * setters refuse values that would break the arithmetic, so the conversions divide by the viewport
 * size without checking. View space is left-handed with z pointing forward, and screen y grows
 * upwards from the bottom. onEnable and onDisable maintain the shared list that main() searches.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"

namespace sl {
namespace {

// Built on first use, so it exists whenever a camera first asks for it. It holds plain pointers in
// the order of enabling and owns none.
std::vector<Camera*>& live() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera::~Camera() { std::erase(live(), this); }

void Camera::setFieldOfView(float degrees) {
  // Tested apart because clamp would let a NaN through.
  if (!std::isfinite(degrees)) {
    log::warning("Camera: non-finite field of view on \"" + object().path() + "\"; kept " +
                 std::to_string(fieldOfView_));
    return;
  }
  fieldOfView_ = std::clamp(degrees, kMinFieldOfView, kMaxFieldOfView);
}

void Camera::setClipPlanes(float nearClip, float farClip) {
  // The projection divides by far minus near, so equal planes are refused as well.
  if (!std::isfinite(nearClip) || !std::isfinite(farClip) || nearClip <= 0.0f || farClip <= nearClip) {
    log::warning("Camera: clip planes " + std::to_string(nearClip) + ".." + std::to_string(farClip) +
                 " on \"" + object().path() + "\" are not usable; kept");
    return;
  }
  near_ = nearClip;
  far_ = farClip;
}

void Camera::setViewportSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::warning("Camera: viewport " + std::to_string(width) + "x" + std::to_string(height) +
                 " on \"" + object().path() + "\" is empty; kept");
    return;
  }
  viewport_ = {width, height};
}

glm::mat4 Camera::viewMatrix() const {
  // The inverse of the camera's pose; our local axes are already view axes.
  const Object& o = object();
  // Undoes the position, then the rotation; for a unit quaternion the conjugate is the inverse.
  // The object's scale plays no part.
  return glm::mat4_cast(glm::conjugate(o.rotation())) * glm::translate(glm::mat4(1.0f), -o.position());
}

glm::mat4 Camera::projectionMatrix() const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView_), aspect(), near_, far_);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
  glm::vec4 view = viewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = projectionMatrix() * view;
  float w = clip.w;
  // A point in the camera's plane has no image; keep it finite and far out.
  if (std::abs(w) < 1e-6f) w = w < 0.0f ? -1e-6f : 1e-6f;
  glm::vec2 ndc = glm::vec2(clip) / w;
  // x and y are pixels, but z is the distance along the camera's forward axis, negative behind it.
  // That is the z screenToWorldPoint expects back.
  return glm::vec3((ndc.x + 1.0f) * 0.5f * static_cast<float>(viewport_.x),
                   (ndc.y + 1.0f) * 0.5f * static_cast<float>(viewport_.y), view.z);
}

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& screen) const {
  float t = std::tan(glm::radians(fieldOfView_) * 0.5f);
  float nx = screen.x / static_cast<float>(viewport_.x) * 2.0f - 1.0f;
  float ny = screen.y / static_cast<float>(viewport_.y) * 2.0f - 1.0f;
  // Half the view's height at depth z is z * t. With a 60 degree field t is about 0.577, so the
  // middle of the top edge at depth 10 lies 5.77 above the axis.
  glm::vec3 view(nx * t * aspect() * screen.z, ny * t * screen.z, screen.z);
  const Object& o = object();
  return o.position() + o.rotation() * view;
}

Ray Camera::screenPointToRay(const glm::vec2& screen) const {
  float t = std::tan(glm::radians(fieldOfView_) * 0.5f);
  float nx = screen.x / static_cast<float>(viewport_.x) * 2.0f - 1.0f;
  float ny = screen.y / static_cast<float>(viewport_.y) * 2.0f - 1.0f;
  glm::vec3 view(nx * t * aspect(), ny * t, 1.0f);
  const Object& o = object();
  Ray ray;
  // view has depth 1, so scaling it by near_ starts the ray on the near plane, not at the camera.
  ray.origin = o.position() + o.rotation() * (view * near_);
  ray.direction = glm::normalize(o.rotation() * view);
  return ray;
}

// With several tagged cameras enabled, the one enabled first wins. Null when there is none.
Camera* Camera::main() {
  for (Camera* c : live()) {
    if (c->object().compareTag("MainCamera")) return c;
  }
  return nullptr;
}

// This is the live list itself: enabling or disabling a camera while looping over it invalidates
// the iterators.
const std::vector<Camera*>& Camera::enabledCameras() { return live(); }

void Camera::onEnable() {
  auto& l = live();
  // A second enable adds no duplicate and keeps the camera's place in the order.
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Camera::onDisable() {
  auto& l = live();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

}  // namespace sl
