#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <glm/glm.hpp>

namespace sl {

// Keeps its object behind a target: each frame after the updates it eases
// its heading (rotation about the vertical) towards the target's heading
// and its height towards the target's height plus `height`, stands
// `distance` behind the target along that heading and looks at the target.
// With no target it leaves its object where it is.
//
// Damping is a rate per second: each frame closes the fraction
// 1 - exp(-damping × dt) of the remaining gap, so the path is the same at
// any frame rate (for small steps it is the classic damping × dt).
//
// With `clearance` above 0 it also keeps a clear line to the target: a
// sphere of that radius swept from the target to the wanted position stops
// at the first static obstacle (banners, walls, the ground), and the camera
// stands there instead. It moves in at once, so no frame shows the inside
// of anything, and back out at `recoverRate`, so it does not jitter.
class FollowCamera : public Component {
 public:
  Object* target() const { return target_.get(); }
  void setTarget(Object* target) { target_ = target; }

  float distance = 10.0f;
  float height = 5.0f;
  float heightDamping = 2.0f;
  float rotationDamping = 3.0f;
  float clearance = 0.0f;    // metres; 0 leaves obstacles unseen
  float recoverRate = 4.0f;  // per second, as the dampings

  void lateUpdate() override;

 private:
  // How far from the target the camera may stand, after obstacles.
  float clearDistance(const glm::vec3& from, const glm::vec3& to, float wanted, float dt);

  Ref<Object> target_;
  // The height the damping eases, kept apart from the position, which an
  // obstacle may have pulled in; a move from outside takes over again.
  float easedHeight_ = 0.0f;
  glm::vec3 placed_{0.0f};
  bool placedOnce_ = false;
  float clear_ = -1.0f;  // current allowed distance; < 0 before the first
};

}  // namespace sl
