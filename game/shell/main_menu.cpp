/*
 * Prepares the clock, screen and frame rate for the menu and picks the front layer from a stored
 * flag. When the network is reachable, the tap button becomes pressable after a check for an open
 * reward, otherwise at once. A completed claim leads through StartLoading() to the scene loader,
 * while the two reward methods store a flag and then ask for an ad.
 */
#include "game/shell/main_menu.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "game/ads/ads_loader.h"
#include "game/ads/files_ads_manager.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"

namespace game {

void MainMenu::start() {
  engine().clock().setTimeScale(1.0f);
  engine().platform().setScreenSleepAllowed(false);
  engine().platform().setTargetFrameRate(60);
  if (engine().platform().reachable()) {
    startSequence(waitForReward());
  } else if (TapButton) {
    // The reward check needs the network; without it the player must still
    // be able to get in.
    if (auto* b = TapButton->get<sl::Button>()) b->setInteractable(true);
  }
  const int fromSplash = sl::prefs().getInt(keys::FromSplash);
  if (fromSplash == 1) {
    if (TapButton) TapButton->setActive(true);
  } else if (fromSplash == 0) {
    if (TapButton) TapButton->setActive(false);
    if (TapScreen) TapScreen->setActive(true);
  } else {
    sl::log::warning("MainMenu: stored \"FromSplash\" is " + std::to_string(fromSplash) +
                     "; the front layer stays as the scene shows it");
  }
}

sl::Seq MainMenu::waitForReward() {
  // Counted in real time, so the time scale does not stretch the wait.
  co_await sl::waitRealSeconds(2.0);
  // With the reward still open the button is left as it is.
  if (ClaimReward && ClaimReward->activeInHierarchy()) co_return;
  if (TapButton) {
    if (auto* b = TapButton->get<sl::Button>()) b->setInteractable(true);
  }
}

void MainMenu::TapToContinue() {
  if (TapScreen) TapScreen->setActive(true);
  if (TapButton) TapButton->setActive(false);
}

void MainMenu::ClaimComplete() { startSequence(StartLoading()); }

sl::Seq MainMenu::StartLoading() {
  co_await sl::waitSeconds(2.0);
  sl::prefs().setInt(keys::GamePlay, 1);
  if (LoadingManager* lm = LoadingManager::instance.get()) {
    // Started on the loader, so the sequence belongs to it and not to this menu.
    lm->startSequence(lm->LoadAsynchronouslySplash("Garage"));
  } else {
    sl::log::error("MainMenu: no scene loader in the garage; staying");
  }
}

void MainMenu::DoubleReward() {
  // Checked first, so an offline tap neither sets the flag nor closes the dialog.
  if (!engine().platform().reachable()) {
    engine().platform().showToast("No Internet");
    return;
  }
  sl::prefs().setInt(keys::DoubleDailyReward, 1);
  if (DoubleDialoge) DoubleDialoge->setActive(false);
  if (AdsLoader::instance) AdsLoader::instance->FreeCash();
}

void MainMenu::Iron() {
  sl::prefs().setInt(keys::FreeCash, 1);
  // An assigned callback takes precedence; the ads manager is used only without one.
  if (showIronSourceRewarded) {
    showIronSourceRewarded();
  } else if (FilesAdsManager::instance) {
    FilesAdsManager::instance->_showRewardedVideoAd();
  } else {
    sl::log::warning("MainMenu: no ironSource adapter to show a rewarded video");
  }
}

}  // namespace game
