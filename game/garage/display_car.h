#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/prefabs/vehicle_models.h"

namespace game {

// The garage's model of vehicle `index`: its body and wheels without
// physics, standing at the parent's origin, its paint ready for the paint
// shop (CarMaterial) and for body textures (CarTextureChange).
sl::Object& buildDisplayCar(sl::Object& parent, const std::string& name, const VehicleModel& model, int index);

}  // namespace game
