/*
 * Keeps a stored guard around a level's completion: start clears it, and the first
 * CheckLevelComplete closes the result panel and sets it, so later calls return early.
 */
#include "game/gameplay/unlock_mechanizm.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

namespace game {

void UnlockMechanizm::awake() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void UnlockMechanizm::start() {
  // Each attempt starts unguarded.
  sl::prefs().setInt(keys::RateShown, 0);
}

void UnlockMechanizm::CheckLevelComplete() {
  if (sl::prefs().getInt(keys::RateShown) != 0) return;
  sl::log::info("RateShown");
  if (GameManager* gm = GameManager::instance.get()) {
    gm->ClosePanel();
  } else {
    sl::log::error("UnlockMechanizm: no level manager to close the result panel");
  }
  // Set even when no manager was found, so the error is logged once per attempt too.
  sl::prefs().setInt(keys::RateShown, 1);
}

void UnlockMechanizm::CheckLevelFailed() {}

}  // namespace game
