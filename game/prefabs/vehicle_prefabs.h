#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "game/prefabs/vehicle_models.h"

namespace sl {
class TouchControls;
}

namespace game {

// Registers one template per entry of vehicleModels(), by its name. A
// spawned vehicle stands with its tyres on the ground at its origin.
void registerVehiclePrefabs(sl::Engine& engine);

// Builds a vehicle from a model under root (what the templates run).
void buildVehicle(sl::Object& root, const VehicleModel& model);

// Points the touch controls' brake-button layout at the stored choice.
void useStoredControlDirection(sl::TouchControls& controls);

}  // namespace game
