#pragma once

#include "engine/core/engine.h"
#include "game/prefabs/vehicle_models.h"

namespace game {

// One ghost car template per vehicle, registered under its GhostName.
void registerGhostPrefabs(sl::Engine& engine);

// The vehicle's body and wheels, translucent, with Tyers and a trigger
// volume that moves with the car and collides with nothing. Built hidden:
// playback shows it.
void buildGhostCar(sl::Object& root, const VehicleModel& model);

}  // namespace game
