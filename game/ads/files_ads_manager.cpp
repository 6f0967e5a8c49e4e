/*
 * Connects ironSource to the game: it starts both ad units, hands the SDK a set of callbacks and
 * shows ads on request. Most callbacks only log; a closed interstitial loads the next one, and a
 * reward goes through reward_ to OnRewardedComplete. The methods with a leading underscore report
 * whether an ad was shown, so AdsLoader can try another network, while the other two handle a
 * missing ad themselves.
 */
#include "game/ads/files_ads_manager.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/ads/ad_ids.h"
#include "game/ads/ads_loader.h"
#include "game/ads/on_rewarded_complete.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

constexpr const char* kPrefix = "FilesAdsManager --> Callback: ";

// The lambda keeps only the pointer, not the text, so event must outlive the callback. The string
// literals passed in start do; the c_str() of a temporary string would not.
std::function<void()> logLine(const char* event) {
  return onMainThread([event] { sl::log::info(std::string(kPrefix) + event); });
}

std::function<void(const std::string&)> logError(const char* event) {
  return onMainThread<std::string>(
      [event](std::string error) { sl::log::info(std::string(kPrefix) + event + " error: " + error); });
}

}  // namespace

sl::IronSourceSdk& FilesAdsManager::sdk() const { return engine().platform().ads().ironsource; }

void FilesAdsManager::awake() {
  // A second copy stays, unregistered.
  if (!instance) instance = this;
}

void FilesAdsManager::start() {
  AdIds* ids = AdIds::_instance.get();
  const std::string key = ids ? ids->IronSourceAdId : std::string();
  sdk().init(key, sl::IronSourceSdk::AdUnit::RewardedVideo);
  sdk().init(key, sl::IronSourceSdk::AdUnit::Interstitial);
  sdk().loadInterstitial();

  sl::IronSourceSdk::Events ev;
  ev.interstitialReady = logLine("InterstitialAdReadyEvent()");
  ev.interstitialLoadFailed = logError("InterstitialAdLoadFailedEvent()");
  ev.interstitialShowSucceeded = logLine("InterstitialAdShowSucceededEvent()");
  ev.interstitialShowFailed = logError("InterstitialAdShowFailedEvent()");
  ev.interstitialClicked = logLine("InterstitialAdClickedEvent()");
  ev.interstitialOpened = logLine("InterstitialAdOpenedEvent()");
  // A shown interstitial is used up, so the next one is requested as soon as this one closes.
  ev.interstitialClosed = onMainThread([] {
    sl::log::info(std::string(kPrefix) + "InterstitialAdClosedEvent()");
    if (FilesAdsManager* self = instance.get()) self->sdk().loadInterstitial();
  });
  ev.rewardedOpened = logLine("RewardedVideoAdOpenedEvent()");
  ev.rewardedClosed = logLine("RewardedVideoAdClosedEvent()");
  ev.rewardedAvailabilityChanged = onMainThread<bool>([](bool available) {
    sl::log::info(std::string(kPrefix) + "RewardedVideoAvailabilityChangedEvent() value: " +
                  (available ? "True" : "False"));
  });
  ev.rewardedStarted = logLine("RewardedVideoAdStartedEvent()");
  ev.rewardedEnded = logLine("RewardedVideoAdEndedEvent()");
  ev.rewarded = onMainThread<std::string>([](std::string placement) {
    FilesAdsManager* self = instance.get();
    // The gate is asked before paying, so a reward callback that it refuses is logged and pays
    // nothing.
    if (!self || !self->reward_.take()) {
      sl::log::warning("FilesAdsManager: a reward with no rewarded video of ours open; not paid again");
      return;
    }
    if (OnRewardedComplete* p = OnRewardedComplete::instance.get()) p->GiveReward();
    sl::log::info(std::string(kPrefix) + "RewardedVideoAdRewardedEvent() placement: " + placement);
  });
  ev.rewardedShowFailed = logError("RewardedVideoAdShowFailedEvent()");
  sdk().setEvents(std::move(ev));
  sl::log::info(sdk().validateIntegration());
}

bool FilesAdsManager::_showInterstitialAd() {
  if (sdk().isInterstitialReady()) {
    sdk().showInterstitial();
    return true;
  }
  // Nothing is ready, so a load is started for a later call, and false lets the rotation move on
  // now.
  sdk().loadInterstitial();
  return false;
}

bool FilesAdsManager::_showRewardedVideoAd() {
  if (!sdk().isRewardedVideoAvailable()) return false;
  // Opened before the video starts, so the reward callback finds the gate open.
  reward_.opened();
  sdk().showRewardedVideo();
  return true;
}

void FilesAdsManager::showInterstitialAd() {
  if (sdk().isInterstitialReady()) {
    sdk().showInterstitial();
    return;
  }
  sdk().loadInterstitial();
  // Unlike _showInterstitialAd, this falls back to an Adreel video by itself, outside the rotation
  // and its counter.
  if (AdsLoader::instance) AdsLoader::instance->ShowAdreel_VideoAd();
}

void FilesAdsManager::showRewardedVideoAd() {
  if (sdk().isRewardedVideoAvailable()) {
    reward_.opened();
    sdk().showRewardedVideo();
    return;
  }
  sl::log::info("FilesAdsManager --> showRewardedVideoAdEpicWin() no rewarded available");
  // The player sees a message only if free cash was requested; otherwise the missing video is just
  // logged.
  if (sl::prefs().getString(keys::IsFreeCash) == "Yes") engine().platform().showToast("Sorry! No Video Available.");
}

void FilesAdsManager::OnApplicationPause(bool isPaused) { sdk().onApplicationPause(isPaused); }

}  // namespace game
