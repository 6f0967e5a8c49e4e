/*
 * Runs the opening screen and leads to the garage. awake records the start and begins
 * StartLoading, which sets up the display, waits and asks LoadingManager for the scene. Claim
 * stores the bonus, and waitForLoad later swaps the celebration for the loading object.
 */
#include "game/shell/splash.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"

namespace game {

void Splash::awake() {
  sl::prefs().setInt(keys::FromSplash, 1);
  startSequence(StartLoading());
}

sl::Seq Splash::StartLoading() {
  engine().platform().setScreenSleepAllowed(false);
  engine().platform().setTargetFrameRate(60);
  co_await sl::waitSeconds(3.5);
  // Stored before the load is requested, so the value is in place when the garage starts.
  sl::prefs().setInt(keys::GamePlay, 1);
  if (LoadingManager::instance) {
    LoadingManager::instance->LoadLevelSplash("Garage");
  } else {
    sl::log::error("Splash: no scene loader; the garage cannot open");
  }
}

void Splash::Claim() {
  if (Particles) Particles->setActive(true);
  if (ClaimReward) ClaimReward->setActive(false);
  if (CongoBar) CongoBar->setActive(true);
  // Replaces the stored amount with 2000 instead of adding to it.
  sl::prefs().setInt(keys::Earning, kFirstTimeBonus);
  sl::prefs().setInt(keys::FirstAttempt, 1);
  startSequence(waitForLoad());
}

sl::Seq Splash::waitForLoad() {
  co_await sl::waitRealSeconds(4.0);
  if (Particles) Particles->setActive(false);
  if (CongoBar) CongoBar->setActive(false);
  if (Loading) Loading->setActive(true);
  startSequence(StartLoading());
}

}  // namespace game
