/*
 * Re-reads the stored direction each frame and writes the position only when x differs; a value
 * other than 0 or 1 leaves the object where it is.
 */
#include "game/gameplay/pedal_side.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

void PedalSide::awake() { leftX_ = object().localPosition().x; }

void PedalSide::update() {
  const int side = sl::prefs().getInt(keys::ControlDirection);
  if (side != 0 && side != 1) return;
  glm::vec3 p = object().localPosition();
  const float x = side == 1 ? -leftX_ : leftX_;
  if (p.x == x) return;
  p.x = x;
  object().setLocalPosition(p);
}

}  // namespace game
