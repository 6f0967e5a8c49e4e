/*
 * Simulates four ad SDKs that share one screen. Load and show calls read the network's scripted
 * outcome and update its flags at once on the calling thread, while event callbacks are posted
 * through deliver(). Full-screen ads pass through play() to AdScreen, which holds one at a time;
 * advance() or close() ends it, and the stored end callback then posts the closing and reward
 * events. Registered callbacks are guarded by callbacks_ and copied before posting, so replacing
 * them does not affect events already on their way.
 */
#include "engine/platform/ad_sdk.h"

#include <algorithm>
#include <cctype>

namespace sl {
namespace {

// The size check must come first: std::equal reads as many characters from b as a has. The casts
// matter because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Callbacks are optional; calling an empty std::function would throw std::bad_function_call.
template <class Fn, class... A>
void call(const Fn& fn, A&&... args) {
  if (fn) fn(std::forward<A>(args)...);
}

}  // namespace

// Matches exact lower-case names only, so "Ready" gives nullopt, unlike network names, which
// ignore case.
std::optional<AdOutcome> parseAdOutcome(std::string_view name) {
  if (name == "ready") return AdOutcome::Ready;
  if (name == "empty") return AdOutcome::Empty;
  if (name == "skip") return AdOutcome::Skip;
  if (name == "fail") return AdOutcome::Fail;
  return std::nullopt;
}

const char* adOutcomeName(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Ready: return "ready";
    case AdOutcome::Empty: return "empty";
    case AdOutcome::Skip: return "skip";
    case AdOutcome::Fail: return "fail";
  }
  // Reached only for a value outside the enumerators. With no default label above, a compiler can
  // warn when a new outcome is not handled.
  return "ready";
}

const char* bannerPositionName(BannerPosition p) {
  switch (p) {
    case BannerPosition::Top: return "top";
    case BannerPosition::Bottom: return "bottom";
    case BannerPosition::TopLeft: return "top left";
    case BannerPosition::TopRight: return "top right";
    case BannerPosition::BottomLeft: return "bottom left";
    case BannerPosition::BottomRight: return "bottom right";
    case BannerPosition::Center: return "center";
  }
  return "bottom";
}

// --- screen ---------------------------------------------------------------

bool AdScreen::present(FullScreenAd ad, EndFn onEnd) {
  // A refused ad takes no id, which keeps shownCount() (nextId_ - 1) right, and its onEnd is never
  // called; the caller learns of it from the false result.
  if (current_) return false;
  ad.id = nextId_++;
  ad.elapsed = 0.0;
  ad.length = std::max(0.0, adSeconds_);
  current_ = std::move(ad);
  onEnd_ = std::move(onEnd);
  return true;
}

void AdScreen::close() {
  // Completion depends on the time watched: with a length of 5 s, closing at 3 s reports false and
  // at 5 s true. The 1e-9 absorbs rounding from summing frame times.
  if (current_) finish(current_->elapsed + 1e-9 >= current_->length);
}

void AdScreen::advance(double realDelta) {
  if (!current_) return;
  current_->elapsed += std::max(0.0, realDelta);
  // finish() resets current_, so this reference must not be used after either call below. With a 5
  // s ad, Skip ends it at 2.5 s, whatever autoClose_ says.
  const FullScreenAd& ad = *current_;
  // A skipping viewer closes it halfway; a ready one is watched through and,
  // in scripted runs, the ad closes itself.
  if (ad.outcome == AdOutcome::Skip && ad.elapsed + 1e-9 >= ad.length * 0.5) {
    finish(false);
  } else if (autoClose_ && ad.elapsed + 1e-9 >= ad.length) {
    finish(true);
  }
}

void AdScreen::finish(bool completed) {
  // The callback is moved out and the screen cleared before it runs, so it sees no ad showing and
  // may present another without its own callback being overwritten.
  EndFn done = std::move(onEnd_);
  onEnd_ = nullptr;
  current_.reset();
  if (done) done(completed);
}

// --- shared ---------------------------------------------------------------

bool SimulatedAdNetwork::play(std::string kind, bool rewarded, AdScreen::EndFn onEnd) {
  AdScreen::FullScreenAd ad;
  ad.network = name_;
  ad.kind = std::move(kind);
  ad.rewarded = rewarded;
  // The outcome is fixed here for the life of the ad; a later setOutcome() does not change how the
  // one on screen ends. present() fills in id, elapsed and length.
  ad.outcome = outcome();
  return screen_.present(std::move(ad), std::move(onEnd));
}

SimulatedAdNetwork* AdSdks::network(std::string_view name) {
  // The casts give the list a single element type. The returned pointer refers to a member, so it
  // is valid only as long as this AdSdks.
  for (SimulatedAdNetwork* n : {static_cast<SimulatedAdNetwork*>(&admob), static_cast<SimulatedAdNetwork*>(&applovin),
                                static_cast<SimulatedAdNetwork*>(&ironsource), static_cast<SimulatedAdNetwork*>(&adreel)}) {
    if (sameName(n->name(), name)) return n;
  }
  return nullptr;
}

// --- AdMob ----------------------------------------------------------------

void AdMobSdk::initialize(const std::string& /*appId*/) { started_ = true; }

// Sets the flag before posting the event, so a ready check right after the call already has the
// answer. Skip counts as loaded, since it only matters once the ad plays. The lock covers copying
// the callback out of events, which refers to a registered member.
void AdMobSdk::load(bool& loaded, const Events& events) {
  const AdOutcome o = outcome();
  loaded = o != AdOutcome::Empty && o != AdOutcome::Fail;
  std::lock_guard lock(callbacks_);
  if (loaded) {
    deliver([fn = events.loaded] { call(fn); });
  } else {
    const std::string message = o == AdOutcome::Empty ? "No fill" : "Internal error";
    deliver([fn = events.failedToLoad, message] { call(fn, message); });
  }
}

void AdMobSdk::createInterstitial(const std::string& /*unitId*/, Events events) {
  std::lock_guard lock(callbacks_);
  interstitialEvents_ = std::move(events);
  interstitialExists_ = true;
  // A new object starts unloaded, even if the previous one had an ad waiting.
  interstitialLoaded_ = false;
}

void AdMobSdk::destroyInterstitial() {
  interstitialExists_ = false;
  interstitialLoaded_ = false;
}

void AdMobSdk::loadInterstitial(const Request&) {
  if (!interstitialExists_) return;
  load(interstitialLoaded_, interstitialEvents_);
}

// A scripted failure shows at once, as if the loaded ad had gone stale.
bool AdMobSdk::interstitialLoaded() const {
  // The outcome is read afresh on each check, so switching the script to Empty hides a loaded ad
  // and switching back reveals it again.
  return interstitialExists_ && interstitialLoaded_ && hasFill() && outcome() != AdOutcome::Fail;
}

void AdMobSdk::showInterstitial() {
  if (!interstitialLoaded()) return;
  // One load pays for one show; the next needs another loadInterstitial().
  interstitialLoaded_ = false;
  Events ev;
  {
    std::lock_guard lock(callbacks_);
    ev = interstitialEvents_;
  }
  // The end callback runs on the main thread, so it posts closed instead of calling it. play()
  // only stores it, which means opening is posted first.
  if (!play("Interstitial", false, [this, ev](bool) { deliver([ev] { call(ev.closed); }); })) return;
  deliver([ev] { call(ev.opening); });
}

void AdMobSdk::setRewardedEvents(Events events) {
  std::lock_guard lock(callbacks_);
  rewardedEvents_ = std::move(events);
}

void AdMobSdk::loadRewardedVideo(const Request&, const std::string& /*unitId*/) { load(rewardedLoaded_, rewardedEvents_); }

bool AdMobSdk::rewardedVideoLoaded() const { return rewardedLoaded_ && hasFill() && outcome() != AdOutcome::Fail; }

void AdMobSdk::showRewardedVideo() {
  if (!rewardedVideoLoaded()) return;
  rewardedLoaded_ = false;
  Events ev;
  {
    std::lock_guard lock(callbacks_);
    ev = rewardedEvents_;
  }
  const bool up = play("Rewarded video", true, [this, ev](bool completed) {
    // The reward goes out before closed, in one posted task, and only for an ad watched to its
    // end.
    deliver([ev, completed] {
      if (completed) call(ev.rewarded, 10.0, std::string("coins"));
      call(ev.closed);
    });
  });
  if (up) deliver([ev] {
    call(ev.opening);
    call(ev.started);
  });
}

void AdMobSdk::createBanner(const std::string& /*unitId*/, int width, int height, BannerPosition position,
                            Events events) {
  {
    std::lock_guard lock(callbacks_);
    bannerEvents_ = std::move(events);
  }
  bannerExists_ = true;
  AdScreen::Banner& b = screen_.banner(name_);
  // Clears loaded and visible left from an earlier banner, as the slot is keyed by network name
  // and reused.
  b = AdScreen::Banner{};
  b.width = width;
  b.height = height;
  b.position = position;
}

void AdMobSdk::loadBanner(const Request&) {
  if (!bannerExists_) return;
  AdScreen::Banner& b = screen_.banner(name_);
  // Passes the screen's own flag, so the load result lands directly in the banner slot.
  load(b.loaded, bannerEvents_);
  // A banner that has loaded shows itself, as the SDK's banner view does.
  if (b.loaded) b.visible = true;
}

void AdMobSdk::showBanner() {
  if (!bannerExists_) return;
  AdScreen::Banner& b = screen_.banner(name_);
  b.visible = b.loaded && hasFill();
}

void AdMobSdk::hideBanner() {
  if (bannerExists_) screen_.banner(name_).visible = false;
}

void AdMobSdk::destroyBanner() {
  bannerExists_ = false;
  screen_.banner(name_) = AdScreen::Banner{};
}

void AdMobSdk::setBannerPosition(BannerPosition position) {
  if (bannerExists_) screen_.banner(name_).position = position;
}

// --- AppLovin -------------------------------------------------------------

void AppLovinSdk::initialize() { started_ = true; }

void AppLovinSdk::setEventReceiver(Receiver receiver) {
  std::lock_guard lock(callbacks_);
  receiver_ = std::move(receiver);
}

void AppLovinSdk::emit(std::string message) {
  Receiver r;
  {
    std::lock_guard lock(callbacks_);
    // Copied under the lock but called outside it, so a receiver may itself call
    // setEventReceiver() or emit().
    r = receiver_;
  }
  deliver([r, message = std::move(message)] { call(r, message); });
}

void AppLovinSdk::preloadInterstitial() {
  if (!started_) return;
  interstitialLoaded_ = hasFill();
  emit(interstitialLoaded_ ? "LoadedInterstitial" : "LoadInterstitialFailed");
}

void AppLovinSdk::showInterstitial() {
  if (!hasPreloadedInterstitial()) return;
  interstitialLoaded_ = false;
  // Fail counts as fill, so the ad loads normally and only fails here, with the preloaded ad
  // already used up.
  if (outcome() == AdOutcome::Fail) {
    emit("InterstitialDisplayFailed");
    return;
  }
  // Once one is hidden the SDK preloads the next by itself.
  const bool up = play("Interstitial", false, [this](bool) {
    emit("HiddenInterstitial");
    // finish() has already cleared the screen, so this only refreshes the flag and sends its load
    // message after HiddenInterstitial.
    preloadInterstitial();
  });
  if (up) emit("DisplayedInterstitial");
}

void AppLovinSdk::loadRewardedInterstitial() {
  if (!started_) return;
  rewardedLoaded_ = hasFill();
  emit(rewardedLoaded_ ? "LoadedRewarded" : "LoadRewardedFailed");
}

void AppLovinSdk::showRewardedInterstitial() {
  if (!isRewardedReady()) return;
  rewardedLoaded_ = false;
  if (outcome() == AdOutcome::Fail) {
    emit("RewardedDisplayFailed");
    return;
  }
  const bool up = play("Rewarded video", true, [this](bool completed) {
    // A full view sends VideoEnded, the reward, then HiddenRewarded; a skipped one sends
    // VideoSkipped, then HiddenRewarded. Unlike interstitials, nothing is reloaded here.
    emit(completed ? "VideoEnded" : "VideoSkipped");
    if (completed) emit("REWARDAPPROVEDINFO|10|coins");
    emit("HiddenRewarded");
  });
  if (up) emit("DisplayedRewarded");
}

void AppLovinSdk::showBanner(BannerPosition position) {
  AdScreen::Banner& b = screen_.banner(name_);
  b.position = position;
  // One call both loads and shows; no earlier load is needed.
  b.loaded = hasFill();
  b.visible = b.loaded;
  emit(b.loaded ? "DisplayedBanner" : "LoadBannerFailed");
}

void AppLovinSdk::hideBanner() { screen_.banner(name_).visible = false; }

// --- ironSource -----------------------------------------------------------

void IronSourceSdk::init(const std::string& appKey, AdUnit unit) {
  appKey_ = appKey;
  started_ = true;
  // Each ad unit is started by its own call. Only the rewarded one reports availability, to the
  // callback registered at that moment, so setEvents() has to come before it.
  if (unit == AdUnit::Interstitial) {
    interstitialStarted_ = true;
    return;
  }
  rewardedStarted_ = true;
  std::lock_guard lock(callbacks_);
  deliver([fn = events_.rewardedAvailabilityChanged, available = hasFill()] { call(fn, available); });
}

void IronSourceSdk::setEvents(Events events) {
  std::lock_guard lock(callbacks_);
  events_ = std::move(events);
}

void IronSourceSdk::loadInterstitial() {
  if (!interstitialStarted_) return;
  interstitialLoaded_ = hasFill();
  std::lock_guard lock(callbacks_);
  if (interstitialLoaded_) {
    deliver([fn = events_.interstitialReady] { call(fn); });
  } else {
    deliver([fn = events_.interstitialLoadFailed] { call(fn, std::string("code 509: No ads to show")); });
  }
}

void IronSourceSdk::showInterstitial() {
  if (!isInterstitialReady()) return;
  interstitialLoaded_ = false;
  Events ev;
  {
    std::lock_guard lock(callbacks_);
    ev = events_;
  }
  if (outcome() == AdOutcome::Fail) {
    deliver([ev] { call(ev.interstitialShowFailed, std::string("code 520: Show failed")); });
    return;
  }
  if (play("Interstitial", false, [this, ev](bool) { deliver([ev] { call(ev.interstitialClosed); }); })) {
    deliver([ev] {
      call(ev.interstitialOpened);
      call(ev.interstitialShowSucceeded);
    });
  }
}

void IronSourceSdk::showRewardedVideo() {
  if (!isRewardedVideoAvailable()) return;
  // No loaded flag is cleared: availability depends only on initialization and fill, so another
  // video can follow without a load call.
  Events ev;
  {
    std::lock_guard lock(callbacks_);
    ev = events_;
  }
  if (outcome() == AdOutcome::Fail) {
    deliver([ev] { call(ev.rewardedShowFailed, std::string("code 520: Show failed")); });
    return;
  }
  const bool up = play("Rewarded video", true, [this, ev](bool completed) {
    deliver([ev, completed] {
      if (completed) {
        call(ev.rewardedEnded);
        call(ev.rewarded, std::string("DefaultRewardedVideo"));
      }
      call(ev.rewardedClosed);
    });
  });
  if (up) deliver([ev] {
    call(ev.rewardedOpened);
    call(ev.rewardedStarted);
  });
}

// Reports whether a key is set, not the key itself. After init with a non-empty key for
// RewardedVideo alone it ends "app key set, rewarded video on, interstitial off".
std::string IronSourceSdk::validateIntegration() const {
  return std::string("ironSource integration (test mode): app key ") + (appKey_.empty() ? "missing" : "set") +
         ", rewarded video " + (rewardedStarted_ ? "on" : "off") + ", interstitial " +
         (interstitialStarted_ ? "on" : "off");
}

// --- Adreel ---------------------------------------------------------------

void AdreelSdk::initialize(const std::string& gameId, bool testMode, std::function<void()> onStarted) {
  // A repeated or rejected call returns without running its onStarted.
  if (!supported_ || started_ || gameId.empty()) return;
  gameId_ = gameId;
  testMode_ = testMode;
  started_ = true;
  deliver([fn = std::move(onStarted)] { call(fn); });
}

bool AdreelSdk::isReady(const std::string& zone) const {
  return started_ && hasFill() && (zone == "video" || zone == "rewardedVideo");
}

void AdreelSdk::show(const std::string& zone, ResultFn onResult) {
  if (!isReady(zone)) {
    deliver([onResult] { call(onResult, ShowResult::Failed); });
    return;
  }
  if (outcome() == AdOutcome::Fail) {
    deliver([onResult] { call(onResult, ShowResult::Failed); });
    return;
  }
  const bool rewarded = zone == "rewardedVideo";
  const bool up = play(rewarded ? "Rewarded video" : "Video", rewarded, [this, onResult](bool completed) {
    deliver([onResult, completed] { call(onResult, completed ? ShowResult::Finished : ShowResult::Skipped); });
  });
  // A refused ad never runs its end callback, so Failed is posted here and the caller still gets a
  // single result.
  if (!up) deliver([onResult] { call(onResult, ShowResult::Failed); });
}

}  // namespace sl
