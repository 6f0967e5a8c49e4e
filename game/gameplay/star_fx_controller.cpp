/*
 * Turns the time left into a star count and reveals the stars on a timer. Enabling the object
 * works out and stores ea, then Reset hides the stars and rearms the countdown that update runs.
 * When all are shown, the manager is told to work out the earnings.
 */
#include "game/gameplay/star_fx_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

namespace game {

int starFxController::starsFor(float t) { return 3 - timeTier(t); }

void starFxController::awake() { myStarFxController = this; }

void starFxController::onEnable() {
  GameManager* gm = GameManager::instance.get();
  if (gm) {
    ea = starsFor(gm->mytime);
    sl::prefs().setInt(keys::StarsIn(gm->playedLevel()), ea);
  } else {
    sl::log::error("starFxController: no level manager; showing one star");
    ea = 1;
  }
  Reset();
}

void starFxController::Reset() {
  for (size_t i = 0; i < 3 && i < starFX.size(); ++i) {
    if (starFX[i]) starFX[i]->setActive(false);
  }
  currentEa = 0;
  isEnd = false;
  currentDelay = delay;
}

void starFxController::update() {
  if (isEnd) return;
  currentDelay -= clock().deltaTime();
  if (currentDelay > 0.0f) return;
  // Tested before a star is shown, so the earnings follow one delay after the last: with ea 2 and
  // 0.5 s, stars come near 0.5 and 1.0 s, earnings near 1.5 s.
  if (currentEa == ea) {
    isEnd = true;
    if (GameManager* gm = GameManager::instance.get()) gm->CalculateEarning();
    currentEa = 0;
    currentDelay = delay;
    return;
  }
  currentDelay = delay;
  const size_t i = static_cast<size_t>(currentEa);
  if (i < starFX.size() && starFX[i]) starFX[i]->setActive(true);
  ++currentEa;
}

}  // namespace game
