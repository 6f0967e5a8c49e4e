#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  glm::vec3 point(float distance) const { return origin + direction * distance; }
};

// A perspective camera on its object: it looks along the object's forward
// (+Z) with the object's up (+Y), left-handed, +X to the right of the
// picture. Pure maths, so it works headless; the renderer draws every
// enabled camera in ascending depth.
//
// Screen points are in pixels of the viewport with the origin at the
// bottom left, x to the right and y up; z is the distance in front of the
// camera along its forward axis, in world units (negative behind it).
class Camera : public Component {
 public:
  static constexpr float kDefaultFieldOfView = 60.0f;
  static constexpr float kMinFieldOfView = 1.0f;
  static constexpr float kMaxFieldOfView = 179.0f;

  ~Camera() override;

  // Vertical field of view in degrees, kept within [1, 179].
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees);
  float nearClip() const { return near_; }
  float farClip() const { return far_; }
  // near > 0 and far > near; bad pairs are logged and left unchanged.
  void setClipPlanes(float nearClip, float farClip);
  // Viewport in pixels; the aspect ratio follows it. 1280x720 by default.
  glm::ivec2 viewportSize() const { return viewport_; }
  void setViewportSize(int width, int height);
  float aspect() const { return static_cast<float>(viewport_.x) / static_cast<float>(viewport_.y); }
  // Draw order: lower first.
  float depth() const { return depth_; }
  void setDepth(float d) { depth_ = d; }

  // World -> view space (x right, y up, z forward).
  glm::mat4 viewMatrix() const;
  // View -> clip space, OpenGL depth range (-1..1).
  glm::mat4 projectionMatrix() const;

  glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
  // The world point at screen (x, y) and distance z in front of the camera.
  glm::vec3 screenToWorldPoint(const glm::vec3& screen) const;
  // From the near plane through the screen point (x, y in pixels).
  Ray screenPointToRay(const glm::vec2& screen) const;

  // The first enabled camera (in the order they were enabled) whose object
  // is tagged "MainCamera", or null.
  static Camera* main();
  // Every enabled camera, in the order they were enabled.
  static const std::vector<Camera*>& enabledCameras();

  void onEnable() override;
  void onDisable() override;

 private:
  float fieldOfView_ = kDefaultFieldOfView;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  glm::ivec2 viewport_{1280, 720};
  float depth_ = 0.0f;
};

}  // namespace sl
