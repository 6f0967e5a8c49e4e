#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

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
class FollowCamera : public Component {
 public:
  Object* target() const { return target_.get(); }
  void setTarget(Object* target) { target_ = target; }

  float distance = 10.0f;
  float height = 5.0f;
  float heightDamping = 2.0f;
  float rotationDamping = 3.0f;

  void lateUpdate() override;

 private:
  Ref<Object> target_;
};

}  // namespace sl
