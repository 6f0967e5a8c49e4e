/*
 * Handles a trigger contact as a chain of filters, then a break: the player tag, the vehicle's
 * speed, a sound if there is one, the debris, and hiding the obstacle.
 */
#include "game/gameplay/instantiate_object.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"

namespace game {

void InstantiateObject::onTriggerEnter(sl::Object& other) {
  if (!other.compareTag("Player")) return;
  auto* vc = other.getInParent<sl::VehicleController>();
  // Below 7 km/h the obstacle stays whole and active, so a later, faster entry can still break it;
  // exactly 7 breaks it.
  if (!vc || vc->speedKmh() < kBreakKmh) return;

  GameManager* gm = GameManager::instance.get();
  if (gm && gm->BoxBrake) gm->BoxBrake->play();
  // The debris lands on the vehicle's nose, so it flies off ahead of it.
  glm::vec3 at = object().position();
  auto* car = other.getInParent<CarPhysics>();
  if (car && car->TempPosBox) {
    at = car->TempPosBox->position();
  } else {
    sl::log::warning("InstantiateObject: the vehicle has no TempPosBox; debris drops at the obstacle");
  }
  if (!debris.empty()) engine().spawn(debris, at, object().rotation());
  object().setActive(false);
}

}  // namespace game
