#pragma once

#include "engine/core/object.h"

namespace game {

// Paints a vehicle (a gameplay vehicle or a garage model; anything with a
// VehicleLook on it or below it) with the colour and body texture stored
// for vehicle `vehicleIndex`. Stored indices outside the lists are logged
// and taken as 0. False when the object has no paint to set.
bool applyStoredPaint(sl::Object& vehicle, int vehicleIndex);

}  // namespace game
