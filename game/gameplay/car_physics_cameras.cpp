#include "game/gameplay/car_physics.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/gameplay/game_manager.h"

namespace game {

void CarPhysics::startFlightStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  const int n = static_cast<int>(StartPosPoints.size());
  if (!gm || !gm->StartCam || n < 2) {
    IsStartMoveCam = false;
    return;
  }
  sl::Object& cam = *gm->StartCam;
  // Waypoint N - 2 follows the driving camera, so the flight ends where
  // driving starts.
  if (sl::Object* follow = StartPosPoints[static_cast<size_t>(n - 2)].get(); follow && gm->MainCam) {
    follow->setPosition(gm->MainCam->position());
    follow->setRotation(gm->MainCam->rotation());
  }
  cam.lookAt(object().position());
  const int last = n - 2;  // the walk covers waypoints 0 .. N - 2
  sl::Object* target = StartPosPoints[static_cast<size_t>(index_Start)].get();
  if (target && !sameSpot(cam.position(), target->position())) {
    cam.setPosition(moveTowards(cam.position(), target->position(), CamSpeedStart * dt));
    if (sameSpot(cam.position(), target->position()) && index_Start < last) ++index_Start;
  }
  target = StartPosPoints[static_cast<size_t>(index_Start)].get();
  if (index_Start >= last && target && sameSpot(cam.position(), target->position())) {
    IsStartMoveCam = false;
    if (gm->FadeScreen) gm->FadeScreen->setActive(true);
    if (IsRecord) PlayRecordingStart();
    IsRecord = false;
    sl::log::info("Start Transition Ends here.");
  }
}

void CarPhysics::endFlightStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  const int m = static_cast<int>(EndPosPoints.size());
  if (!gm || !gm->EndingCam || m == 0) {
    IsMoveCam = false;
    return;
  }
  sl::Object& cam = *gm->EndingCam;
  cam.lookAt(object().position());
  sl::Object* target = EndPosPoints[static_cast<size_t>(index)].get();
  if (target && !sameSpot(cam.position(), target->position())) {
    cam.setPosition(moveTowards(cam.position(), target->position(), CamSpeed * dt));
    if (sameSpot(cam.position(), target->position()) && index < m - 1) ++index;
  }
  target = EndPosPoints[static_cast<size_t>(index)].get();
  if (index >= m - 1 && target && sameSpot(cam.position(), target->position())) {
    IsMoveCam = false;
    IsEnd = true;
    sl::log::info("Level Complete");
    startSequence(waitForComplete());
  }
}

}  // namespace game
