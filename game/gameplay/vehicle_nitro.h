#pragma once

#include <string>

#include "engine/core/component.h"

namespace sl {
class Camera;
class RigidBody;
}  // namespace sl

namespace game {

// A vehicle's own nitro: impulses on a key, pickups and nitro lanes. Its
// physics step acts only in the career mode, which nothing turns on.
class VehicleNitro : public sl::Component {
 public:
  enum class Mode { Acceleration = 0, Impulse = 1 };

  Mode mode = Mode::Acceleration;
  float value = 10.0f;
  float maxVelocity = 50.0f;
  std::string key = "N";
  float CameraFovSpeed = 10.0f;
  sl::Ref<sl::Object> AfterBurner;
  sl::Ref<sl::Camera> mainCam;
  float minFOV = 60.0f;
  float MaxFOV = 75.0f;
  bool isNitro = false;
  bool isenter = false;

  void onEnable() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(sl::Object& other) override;

 private:
  sl::Ref<sl::RigidBody> body_;
};

}  // namespace game
