/*
 * Gives animation events ways to hide an object, replay entrance clips or begin a run. Both
 * StartGame methods run the active car's waitForStart as a sequence of their own component, and
 * skip it when there is no car. StartAnimation also raises the fade screen, even without a car.
 */
#include "game/gameplay/start_components.h"

#include "engine/core/engine.h"
#include "game/gameplay/car_physics.h"
#include "engine/tween/clip.h"
#include "game/gameplay/game_manager.h"

namespace game {
namespace {
CarPhysics* activeCar() {
  GameManager* gm = GameManager::instance.get();
  return gm ? gm->activeCar() : nullptr;
}
}  // namespace

void AnimOff::SetFalse() { object().setActive(false); }
void AnimOff::AnimationsTrue() { object().setActive(false); }
void AnimOff::dest() { object().setActive(false); }

void AnimOff::Animstart() {
  // The garage's header and buttons entrances; they play when shown.
  for (const char* name : {"Header", "Buttons"}) {
    if (sl::Object* o = engine().findActiveByName(name)) {
      if (auto* clip = o->get<sl::Clip>()) clip->play();
    }
  }
}

void AnimOff::StartGame() {
  if (CarPhysics* car = activeCar()) startSequence(car->waitForStart());
}

void StartAnimation::StartGame() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->FadeScreen) gm->FadeScreen->setActive(true);
  CarPhysics* car = activeCar();
  if (!car) return;
  startSequence(car->waitForStart());
  if (car->IsRecord) car->PlayRecordingStart();
  car->PlayRivalStart();
  // Cleared last: the recording start above depends on it, and the rival start runs whether it was
  // set or not.
  car->IsRecord = false;
}

}  // namespace game
