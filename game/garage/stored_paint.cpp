/*
 * Repaints a vehicle from the preference store: finds its VehicleLook, then sets the stored colour
 * and the stored texture, each checked against its own list. The test for paint comes first, so an
 * object without any is left untouched and the caller gets false.
 */
#include "game/garage/stored_paint.h"

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/garage/paint_settings.h"
#include "game/prefabs/vehicle_look.h"
#include "game/prefabs/vehicle_models.h"
#include "game/progress/pref_keys.h"

namespace game {

bool applyStoredPaint(sl::Object& vehicle, int vehicleIndex) {
  VehicleLook* look = vehicle.getInChildren<VehicleLook>(true);
  if (!look || !look->paint) {
    sl::log::warning("applyStoredPaint: \"" + vehicle.name() + "\" has no paint");
    return false;
  }
  const PaintSettings& paint = paintSettings();
  sl::PrefStore& store = sl::prefs();

  int color = store.getInt(keys::CarColorIndex(vehicleIndex));
  if (color < 0 || static_cast<size_t>(color) >= paint.Colors.size()) {
    sl::log::warning("applyStoredPaint: stored colour " + std::to_string(color) + " of vehicle " +
                     std::to_string(vehicleIndex) + " is not in the list; using colour 0");
    color = 0;
  }
  // Colour 0 is the vehicle's own colour from the vehicle list.
  const auto& models = vehicleModels();
  // A vehicle index outside the vehicle list has no colour of its own, so its colour 0 falls
  // through to entry 0 of the paint list.
  if (color == 0 && vehicleIndex >= 0 && static_cast<size_t>(vehicleIndex) < models.size()) {
    look->setColor(models[static_cast<size_t>(vehicleIndex)].colour);
  } else if (!paint.Colors.empty()) {
    look->setColor(paint.Colors[static_cast<size_t>(color)]);
  }

  const std::vector<BodyTexture>& textures = paint.texturesOf(vehicleIndex);
  int texture = store.getInt(keys::PaintCarTexture(vehicleIndex));
  // texturesOf never returns an empty list, so index 0 is valid after the reset: with 4 textures,
  // a stored 4 becomes 0.
  if (texture < 0 || static_cast<size_t>(texture) >= textures.size()) {
    sl::log::warning("applyStoredPaint: stored texture " + std::to_string(texture) + " of vehicle " +
                     std::to_string(vehicleIndex) + " is not in the list; using texture 0");
    texture = 0;
  }
  look->setTexture(textures[static_cast<size_t>(texture)].texture);
  return true;
}

}  // namespace game
