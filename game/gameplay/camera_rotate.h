#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Orbits this object (a camera) around a vehicle: a one-finger drag spins
// it and zooms in a little; without a finger it drifts round slowly and
// zooms back out. The rate is per frame, not per second.
class CameraRotate : public sl::Component {
 public:
  float cameraRotateSpeed = 5.0f;
  float simplerotate = 5.0f;
  sl::Ref<sl::Object> vehicleRoot;
  float x = 0.0f;
  int gameScore = 0;  // nothing reads it

  void update() override;
};

}  // namespace game
