/*
 * Drives the AdMob SDK for one interstitial, one rewarded video and one banner. start()
 * initializes the SDK, registers the event handlers and begins the first loads; each show call
 * then presents an ad if one is loaded and requests the next. SDK events are wrapped with
 * onMainThread and mostly just log; the rewarded one also pays out, and only if reward_ was opened
 * by a show. Ad-unit ids are read from AdIds, whose instance is set in awake, so it has to exist
 * before start() runs.
 */
#include "game/ads/ad_mob_adapter.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ad_ids.h"
#include "game/ads/on_rewarded_complete.h"

namespace game {
namespace {

// Only the pointer is captured, so text must outlive the callback; string literals, as passed
// here, do.
std::function<void()> logLine(const char* text) {
  return onMainThread([text] { sl::log::info(text); });
}

std::function<void(const std::string&)> logFailure(const char* text) {
  return onMainThread<std::string>([text](std::string message) { sl::log::info(text + message); });
}

// Built afresh for each interstitial, since RequestInterstitial replaces the object and the new
// one needs its handlers again.
sl::AdMobSdk::Events interstitialEvents() {
  sl::AdMobSdk::Events inter;
  inter.loaded = logLine("HandleInterstitialLoaded event received");
  inter.failedToLoad = logFailure("HandleInterstitialFailedToLoad event received with message: ");
  inter.opening = logLine("HandleInterstitialOpened event received");
  inter.closed = logLine("HandleInterstitialClosed event received");
  inter.leftApplication = logLine("HandleInterstitialLeftApplication event received");
  return inter;
}

}  // namespace

sl::AdMobSdk& AdMobAdapter::sdk() const { return engine().platform().ads().admob; }

void AdMobAdapter::start() {
  // The set-up runs for a second copy too, as it always has.
  if (instance && instance.get() != this) engine().destroy(object());
  else instance = this;

  AdIds* ids = AdIds::_instance.get();
  sdk().initialize(ids ? ids->AdmobAppId : std::string());
  request_reward = {};
  request_Inter = {};
  request_Banner = {};

  sl::AdMobSdk::Events rewarded;
  rewarded.loaded = logLine("HandleRewardBasedVideoLoaded event received");
  rewarded.failedToLoad = logFailure("HandleRewardBasedVideoFailedToLoad event received with message: ");
  rewarded.opening = logLine("HandleRewardBasedVideoOpened event received");
  rewarded.started = logLine("HandleRewardBasedVideoStarted event received");
  rewarded.closed = logLine("HandleRewardBasedVideoClosed event received");
  rewarded.leftApplication = logLine("HandleRewardBasedVideoLeftApplication event received");
  rewarded.rewarded = onMainThread<double, std::string>([](double amount, std::string type) {
    sl::log::info("HandleRewardBasedVideoRewarded event received for " + amountText(amount) + " " + type);
    // Goes through instance instead of capturing this, so the handler holds no pointer to a
    // particular adapter. take() must succeed before anything is paid: a reward event without a
    // matching opened() ends in the warning.
    AdMobAdapter* self = instance.get();
    if (!self || !self->reward_.take()) {
      sl::log::warning("AdMobAdapter: a reward with no rewarded video of ours open; not paid again");
      return;
    }
    if (OnRewardedComplete* r = OnRewardedComplete::instance.get()) r->GiveReward();
  });
  // Registered before RequestRewardBasedVideo below, so the first load already has its handlers.
  sdk().setRewardedEvents(std::move(rewarded));

  sdk().createInterstitial(ids ? ids->AdmobInterstitialId : std::string(), interstitialEvents());

  sl::AdMobSdk::Events banner;
  banner.loaded = logLine("HandleAdLoaded event received");
  banner.failedToLoad = logFailure("HandleFailedToReceiveAd event received with message: ");
  banner.opening = logLine("HandleAdOpened event received");
  banner.closed = logLine("HandleAdClosed event received");
  banner.leftApplication = logLine("HandleAdLeftApplication event received");
  sdk().createBanner(ids ? ids->AdmobBannerId : std::string(), 320, 50, sl::BannerPosition::Bottom, banner);

  // Loaded ahead of time but kept hidden; it appears once ShowBanner or one of the position calls
  // runs.
  sdk().loadBanner(request_Banner);
  sdk().hideBanner();
  RequestRewardBasedVideo();
  RequestInterstitial();
}

bool AdMobAdapter::_ShowInterstitial() {
  // Read once, before the request below replaces the interstitial, so the return value tells
  // whether this call showed an ad.
  const bool shown = sdk().interstitialLoaded();
  if (shown) sdk().showInterstitial();
  RequestInterstitial();
  return shown;
}

bool AdMobAdapter::_ShowRewardBasedVideo() {
  const bool shown = sdk().rewardedVideoLoaded();
  if (shown) {
    // Opened before the SDK call so that the reward handler finds the gate ready however soon the
    // event arrives.
    reward_.opened();
    sdk().showRewardedVideo();
  }
  // Requested even when nothing was shown, so a false result still starts a load that a later call
  // can use.
  RequestRewardBasedVideo();
  return shown;
}

void AdMobAdapter::RequestInterstitial() {
  // A shown or stale interstitial object can't be loaded again: release it
  // and make a fresh one with the same events.
  sdk().destroyInterstitial();
  AdIds* ids = AdIds::_instance.get();
  sdk().createInterstitial(ids ? ids->AdmobInterstitialId : std::string(), interstitialEvents());
  sdk().loadInterstitial(request_Inter);
}

// Nothing is recreated here, unlike the interstitial: the handlers set in start() serve every
// later rewarded video.
void AdMobAdapter::RequestRewardBasedVideo() {
  AdIds* ids = AdIds::_instance.get();
  sdk().loadRewardedVideo(request_reward, ids ? ids->AdmobRewardedVideoId : std::string());
}

void AdMobAdapter::ShowBanner() { sdk().showBanner(); }
void AdMobAdapter::HideBanner() { sdk().hideBanner(); }
void AdMobAdapter::DestroyBanner() { sdk().destroyBanner(); }

// Also reveals a hidden banner: after start() it sits hidden at the bottom, and ShowBanner_Top
// moves it up and makes it visible.
void AdMobAdapter::moveBanner(sl::BannerPosition p) {
  sdk().setBannerPosition(p);
  sdk().showBanner();
}

void AdMobAdapter::ShowBanner_Top() { moveBanner(sl::BannerPosition::Top); }
void AdMobAdapter::ShowBanner_Bottom() { moveBanner(sl::BannerPosition::Bottom); }
void AdMobAdapter::ShowBanner_TopLeft() { moveBanner(sl::BannerPosition::TopLeft); }
void AdMobAdapter::ShowBanner_TopRight() { moveBanner(sl::BannerPosition::TopRight); }
void AdMobAdapter::ShowBanner_BottomLeft() { moveBanner(sl::BannerPosition::BottomLeft); }
void AdMobAdapter::ShowBanner_BottomRight() { moveBanner(sl::BannerPosition::BottomRight); }
void AdMobAdapter::ShowBanner_Center() { moveBanner(sl::BannerPosition::Center); }

}  // namespace game
