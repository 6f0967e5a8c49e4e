/*
 * Moves a car's nitro gauge, thrust and camera effects on by one time step per call. The gauge
 * image's fill is the store of nitro: nosRefillStep adds to it, while nitroStep drains it and ends
 * the run through IsNosRun. nitroStep and boosterStep switch the same speed effect, so the later
 * call in a step decides whether it shows.
 */
#include "game/gameplay/car_physics.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/ui/image.h"
#include "game/gameplay/game_manager.h"

namespace game {
namespace {

sl::Image* gauge() {
  GameManager* gm = GameManager::instance.get();
  return gm ? gm->nosGaugeImage() : nullptr;
}

// The driving camera's second child.
sl::Object* speedEffect() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->MainCam || gm->MainCam->childCount() < 2) return nullptr;
  return gm->MainCam->child(1);
}

void setShown(sl::Object* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

void CarPhysics::nosRefillStep(float dt) {
  sl::Image* g = gauge();
  if (!g) return;
  // At 0.4 a second an empty gauge fills in 2.5 seconds.
  if (g->fillAmount() != 1.0f) g->setFillAmount(g->fillAmount() + 0.4f * dt);
  if (g->fillAmount() > 0.95f) IsNosCollected = false;
}

void CarPhysics::nitroStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  sl::Image* g = gauge();
  if (IsNosRun) {
    setShown(AfterBurner.get(), true);
    setShown(speedEffect(), true);
    if (g) g->setFillAmount(g->fillAmount() - 0.2f * dt);
    // A full gauge lasts (1 - 0.05) / 0.2 = 4.75 seconds. Without a gauge this is 0, so the run
    // ends in its first step.
    const float left = g ? g->fillAmount() : 0.0f;
    if (left <= 0.05f) IsNosRun = false;  // the rest of this step still runs
    if (body_ && body_->speed() < maxVelocity) {
      body_->addForce(object().forward() * value, sl::ForceMode::Acceleration);
    }
    if (left >= 0.1f && mainCam && mainCam->fieldOfView() < MaxFOV) {
      mainCam->setFieldOfView(mainCam->fieldOfView() + CameraFovSpeed * dt);
    }
    return;
  }
  if (gm && gm->NosBooster) gm->NosBooster->stop();
  setShown(AfterBurner.get(), false);
  setShown(speedEffect(), false);
  if (!mainCam) return;
  // Narrowing can pass minFOV by part of a step; the next call then snaps back to it.
  if (mainCam->fieldOfView() > minFOV) {
    mainCam->setFieldOfView(mainCam->fieldOfView() - CameraFovSpeed * dt);
  } else if (mainCam->fieldOfView() < minFOV) {
    mainCam->setFieldOfView(minFOV);
  }
}

void CarPhysics::boosterStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  resetTime += dt;
  // A sum of exactly 2.5 changes nothing; the step after it releases the gas.
  if (resetTime < 2.5f) {
    setShown(speedEffect(), true);
    if (gm && gm->GasButton) gm->GasButton->setPressing(true);
    if (body_ && body_->speed() < 30.0f) {
      body_->addForce(object().forward() * 15.0f, sl::ForceMode::Acceleration);
    }
  } else if (resetTime > 2.5f) {
    if (gm && gm->GasButton) gm->GasButton->setPressing(false);
    setShown(speedEffect(), false);
    isBooster = false;
  }
}

}  // namespace game
