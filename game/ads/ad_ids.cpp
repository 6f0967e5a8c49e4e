/*
 * Keeps the first AdIds to wake as the shared instance; a later copy destroys its own object.
 */
#include "game/ads/ad_ids.h"

#include "engine/core/engine.h"

namespace game {

void AdIds::awake() {
  if (_instance && _instance.get() != this) {
    engine().destroy(object());
    return;
  }
  _instance = this;
}

}  // namespace game
