/*
 * Starts the Adreel SDK and shows its ads by zone, turning each result into callbacks and, where
 * due, a reward. _ShowAd notes whether the zone is "video", and HandleShowResult uses that note to
 * decide on payment. A finished ad from any other zone pays through OnRewardedComplete.
 */
#include "game/ads/adreel_ads_helper.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ad_ids.h"
#include "game/ads/on_rewarded_complete.h"
#include "game/ads/sdk_callbacks.h"

namespace game {
namespace {

sl::AdreelSdk& sdk() { return sl::Engine::current().platform().ads().adreel; }

void run(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

void AdreelAdsHelper::start() {
  sl::log::info("AdreelAdsHelper: checking the Adreel SDK before starting it");
  const std::string gameId = AdIds::_instance ? AdIds::_instance->AdreelAdId : std::string();
  // Tested before the id, so a missing id is reported as an error only where the SDK could
  // actually start.
  if (!sdk().isSupported() || sdk().isInitialized()) {
    sl::log::warning("AdreelAdsHelper: the Adreel SDK is not supported here or already started");
    return;
  }
  if (gameId.empty()) {
    sl::log::error("AdreelAdsHelper: no Adreel game id is set; ads stay off");
    return;
  }
  sdk().initialize(gameId, enableTestMode, onMainThread([] { sl::log::info("AdreelAdsHelper: the Adreel SDK has started"); }));
}

bool AdreelAdsHelper::_ShowAd(const std::string& zoneID) {
  video_ = zoneID == "video";
  // False means no ad was shown and no callback will run, onContinue included, so the caller has
  // to carry on by itself.
  if (!sdk().isReady(zoneID)) return false;
  sl::log::info("Showing ad now...");
  // One result per show: a second one for the same ad is dropped.
  auto answered = std::make_shared<bool>(false);
  const bool isVideo = video_;
  sdk().show(zoneID, onMainThread<ShowResult>([answered, isVideo](ShowResult result) {
    if (*answered) {
      sl::log::warning("AdreelAdsHelper: a second result for the same ad; ignored");
      return;
    }
    *answered = true;
    // The flag answers for this ad, even if a later ready check moved it.
    video_ = isVideo;
    HandleShowResult(result);
  }));
  return true;
}

// The outcome's own callback runs first and onContinue last, whatever the result. For example,
// zone "video" finishing runs onFinished, then onContinue, with no reward; another zone being
// skipped runs onSkipped, then onContinue.
void AdreelAdsHelper::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Finished:
      sl::log::info("The ad was successfully shown.");
      run(onFinished);
      if (!video_) {
        if (OnRewardedComplete* p = OnRewardedComplete::instance.get()) p->GiveReward();
      } else {
        video_ = false;
      }
      break;
    case ShowResult::Skipped:
      sl::log::warning("The ad was skipped before reaching the end.");
      run(onSkipped);
      break;
    case ShowResult::Failed:
      sl::log::error("The ad failed to be shown.");
      run(onFailed);
      break;
  }
  run(onContinue);
}

}  // namespace game
