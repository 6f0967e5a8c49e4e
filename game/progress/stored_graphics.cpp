/*
 * Reads the stored graphics setting and clamps it to the range from kLow to kHigh.
 */
#include "game/progress/stored_graphics.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

int storedGraphics(std::string_view who) {
  const int graphics = sl::prefs().getInt(keys::Graphics);
  const int nearest = std::clamp(graphics, sl::quality::kLow, sl::quality::kHigh);
  // The stored value is not rewritten here, so a bad one is logged again on every call until
  // something else saves a good one.
  if (nearest != graphics) {
    sl::log::warning(std::string(who) + ": stored \"Graphics\" " + std::to_string(graphics) +
                     " is not a quality level; showing " + std::to_string(nearest));
  }
  return nearest;
}

}  // namespace game
