#include "game/gameplay/speedometer.h"

#include <cmath>
#include <string>

#include "engine/vehicle/vehicle_controller.h"
#include "game/gameplay/game_manager.h"

namespace game {

void Speedometer::update() {
  GameManager* gm = GameManager::instance.get();
  sl::VehicleController* vc = gm && gm->ActiveVehicle ? gm->ActiveVehicle->get<sl::VehicleController>() : nullptr;
  if (!vc || !value) return;
  // Reversing reads as a speed too; a car at rest shows 0, not -0.
  const int kmh = static_cast<int>(std::lround(std::abs(vc->speedKmh())));
  if (kmh == shown_) return;
  shown_ = kmh;
  value->setText(std::to_string(kmh));
}

}  // namespace game
