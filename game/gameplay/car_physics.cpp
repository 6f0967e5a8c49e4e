#include "game/gameplay/car_physics.h"

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/game_manager.h"
#include "game/prefabs/vehicle_template.h"

namespace game {

void CarPhysics::awake() {
  // The template's settings come with the vehicle it is added to.
  if (auto* t = object().get<VehicleTemplate>()) {
    TargetObj = t->TargetObj;
    TargetFront = t->TargetFront;
    StartPos = t->StartPos;
    EndPos = t->EndPos;
    TempPosBox = t->TempPosBox;
    AfterBurner = t->AfterBurner;
    Brakes = t->Brakes;
    LightOn = t->LightOn;
    LightOff = t->LightOff;
    IsStart = t->IsStart;
    GhostName = t->GhostName;
    minFOV = t->minFOV;
    MaxFOV = t->MaxFOV;
    wheel = t->wheel;
  }
  if (GameManager* gm = GameManager::instance.get()) {
    if (gm->MainCam) mainCam = gm->MainCam->get<sl::Camera>();
  }
}

sl::VehicleController* CarPhysics::controller() const { return object().get<sl::VehicleController>(); }

sl::Seq CarPhysics::waitForStart() {
  co_await sl::waitSeconds(0.3);
  GameManager* gm = GameManager::instance.get();
  if (!gm) co_return;
  if (gm->AllControls) gm->AllControls->setActive(true);
  if (gm->MainCam) {
    if (auto* cam = gm->MainCam->get<sl::Camera>()) cam->setEnabled(true);
  }
  if (gm->StartCam) gm->StartCam->setActive(false);
  if (!IsRecord) StartRecording();
  if (AdsLoader::instance) AdsLoader::instance->ShowBanner_Smart();
}

}  // namespace game
