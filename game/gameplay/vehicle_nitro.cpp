/*
 * Pushes the vehicle forward in one of two ways and moves the camera's field of view with it.
 * Impulse mode acts in update on a key press; Acceleration mode acts in fixedUpdate, which works
 * only in career mode. Each push needs the speed to be under maxVelocity.
 */
#include "game/gameplay/vehicle_nitro.h"

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

void VehicleNitro::onEnable() {
  body_ = object().get<sl::RigidBody>();
  if (sl::Object* cam = engine().findWithTag("MainCamera")) mainCam = cam->get<sl::Camera>();
}

void VehicleNitro::update() {
  if (mode != Mode::Impulse || !body_) return;
  if (engine().input().keyPressed(key) && body_->speed() < maxVelocity) {
    // A single change of speed per press, whereas the push in fixedUpdate builds up over the
    // physics steps.
    body_->addForce(object().forward() * value, sl::ForceMode::VelocityChange);
  }
}

void VehicleNitro::fixedUpdate() {
  if (sl::prefs().getString(keys::Mode) != keys::CareerMode) return;
  const float dt = clock().deltaTime();
  if (mode == Mode::Acceleration) {
    if (AfterBurner) AfterBurner->setActive(true);
    if (body_ && body_->speed() < maxVelocity) {
      body_->addForce(object().forward() * value, sl::ForceMode::Acceleration);
    }
    if (mainCam && mainCam->fieldOfView() < MaxFOV) {
      mainCam->setFieldOfView(mainCam->fieldOfView() + CameraFovSpeed * dt);
    }
  } else {
    // Impulse mode comes through here as well, so the view narrows back to minFOV in it.
    if (AfterBurner) AfterBurner->setActive(false);
    if (!mainCam) return;
    if (mainCam->fieldOfView() > minFOV) {
      mainCam->setFieldOfView(mainCam->fieldOfView() - CameraFovSpeed * dt);
    } else if (mainCam->fieldOfView() < minFOV) {
      // A step down may overshoot; the next one then snaps the view back to minFOV exactly.
      mainCam->setFieldOfView(minFOV);
    }
  }
}

void VehicleNitro::onTriggerEnter(sl::Object& other) {
  if (other.compareTag("nitro")) {
    isNitro = true;
    other.setActive(false);
  }
  if (other.compareTag("Nos Enter")) {
    isenter = true;
    if (body_) body_->setConstraints(sl::kFreezeRotationY);
  }
  if (other.compareTag("Nos Exit")) {
    isenter = false;
    // Lifts all constraints, not just the one set on entry.
    if (body_) body_->setConstraints(sl::kConstraintsNone);
  }
}

}  // namespace game
