/*
 * Turns a vehicle's stored texture index into a texture on its paint material, falling back to the
 * first entry when the index lies outside the list.
 */
#include "game/garage/car_texture_change.h"

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

int CarTextureChange::validIndex(int stored) const {
  if (stored >= 0 && static_cast<size_t>(stored) < CarTexture.size()) return stored;
  sl::log::warning("CarTextureChange: stored texture " + std::to_string(stored) + " of vehicle " +
                   std::to_string(carindex) + " is not in its list of " + std::to_string(CarTexture.size()) +
                   "; using texture 0");
  return 0;
}

void CarTextureChange::start() {
  const int k = validIndex(sl::prefs().getInt(keys::PaintCarTexture(carindex)));
  // An empty list also yields index 0, so the emptiness test is what guards the element access.
  if (Mat && !CarTexture.empty()) Mat->setTexture(CarTexture[static_cast<size_t>(k)]);
  sl::log::info(std::to_string(k));
}

}  // namespace game
