#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/main_thread_queue.h"

namespace sl {

// The four ad networks' SDKs, simulated in test mode. Each answers load,
// ready and show calls at once on the calling (main) thread and delivers its
// result and reward callbacks from its own thread, as a phone SDK does; the
// adapters hand those to the main thread before touching anything.
//
// What a network does is scripted per network:
//   ready  it has fill; a shown ad plays to its end (a rewarded one pays)
//   empty  no fill: loads fail with "No fill", ready checks say no
//   skip   it has fill, but the viewer closes the ad halfway (no reward)
//   fail   the ad is there but fails as it is shown; AdMob, whose failures
//          only ever come as failed loads, fails its loads with an error
enum class AdOutcome { Ready, Empty, Skip, Fail };
std::optional<AdOutcome> parseAdOutcome(std::string_view name);
const char* adOutcomeName(AdOutcome outcome);

enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* bannerPositionName(BannerPosition p);

// The phone's screen as the SDKs use it: at most one full-screen ad at a
// time, and one banner slot per network. The game draws what it holds.
class AdScreen {
 public:
  struct FullScreenAd {
    std::string network;
    std::string kind;      // "Interstitial", "Rewarded video", "Video"
    bool rewarded = false;
    double length = 5.0;   // seconds until it has been watched to its end
    double elapsed = 0.0;
    AdOutcome outcome = AdOutcome::Ready;
    uint64_t id = 0;
  };
  struct Banner {
    bool loaded = false;
    bool visible = false;
    BannerPosition position = BannerPosition::Bottom;
    int width = 320, height = 50;  // in device points
  };
  // Called once when the ad goes away: completed means watched to its end.
  using EndFn = std::function<void(bool completed)>;

  // Main thread only.
  bool present(FullScreenAd ad, EndFn onEnd);  // false while another is up
  const std::optional<FullScreenAd>& current() const { return current_; }
  bool showing() const { return current_.has_value(); }
  // The close button: a rewarded ad closed before its end pays nothing.
  void close();
  void advance(double realDelta);

  // How long a test ad runs, and whether a "ready" ad closes itself at its
  // end (scripted and headless runs) or waits for the close button.
  void setAdSeconds(double seconds) { adSeconds_ = seconds; }
  double adSeconds() const { return adSeconds_; }
  void setAutoClose(bool autoClose) { autoClose_ = autoClose; }
  bool autoClose() const { return autoClose_; }

  Banner& banner(const std::string& network) { return banners_[network]; }
  const std::map<std::string, Banner>& banners() const { return banners_; }

  uint64_t shownCount() const { return nextId_ - 1; }

 private:
  void finish(bool completed);

  std::optional<FullScreenAd> current_;
  EndFn onEnd_;
  double adSeconds_ = 5.0;
  bool autoClose_ = true;
  uint64_t nextId_ = 1;
  std::map<std::string, Banner> banners_;
};

// What the four SDKs share: a name, a scripted outcome, a thread for the
// callbacks and the screen they show on.
class SimulatedAdNetwork {
 public:
  SimulatedAdNetwork(std::string name, MainThreadQueue& main, AdScreen& screen)
      : name_(std::move(name)), thread_(main), screen_(screen) {}
  virtual ~SimulatedAdNetwork() = default;

  const std::string& name() const { return name_; }
  void setOutcome(AdOutcome o) { outcome_.store(o); }
  AdOutcome outcome() const { return outcome_.load(); }
  bool started() const { return started_; }

 protected:
  // Runs fn on the SDK thread.
  void deliver(std::function<void()> fn) { thread_.post(std::move(fn)); }
  // Puts a full-screen ad up; onEnd runs on the main thread when it goes.
  bool play(std::string kind, bool rewarded, AdScreen::EndFn onEnd);
  bool hasFill() const { return outcome() != AdOutcome::Empty; }

  std::string name_;
  std::atomic<AdOutcome> outcome_{AdOutcome::Ready};
  SdkThread thread_;
  AdScreen& screen_;
  bool started_ = false;
  std::mutex callbacks_;  // guards the registered callbacks
};

// The AdMob-style SDK: an interstitial object, the one rewarded-video
// object and a banner view, each with its own events.
class AdMobSdk : public SimulatedAdNetwork {
 public:
  struct Request {};  // a plain ad request (test mode: nothing to set)
  struct Events {
    std::function<void()> loaded, opening, started, closed, leftApplication;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void(double amount, const std::string& type)> rewarded;
  };
  using SimulatedAdNetwork::SimulatedAdNetwork;

  void initialize(const std::string& appId);

  void createInterstitial(const std::string& unitId, Events events);
  void destroyInterstitial();
  void loadInterstitial(const Request& request);
  bool interstitialLoaded() const;
  void showInterstitial();

  void setRewardedEvents(Events events);
  void loadRewardedVideo(const Request& request, const std::string& unitId);
  bool rewardedVideoLoaded() const;
  void showRewardedVideo();

  void createBanner(const std::string& unitId, int width, int height, BannerPosition position, Events events);
  void loadBanner(const Request& request);
  void showBanner();
  void hideBanner();
  void destroyBanner();
  void setBannerPosition(BannerPosition position);
  bool bannerExists() const { return bannerExists_; }

 private:
  void load(bool& loaded, const Events& events);
  bool interstitialExists_ = false, interstitialLoaded_ = false;
  bool rewardedLoaded_ = false;
  bool bannerExists_ = false;
  Events interstitialEvents_, rewardedEvents_, bannerEvents_;
};

// The AppLovin-style SDK: everything it has to say arrives as a text message
// at one receiver; a reward reads "REWARDAPPROVEDINFO|amount|currency".
class AppLovinSdk : public SimulatedAdNetwork {
 public:
  using Receiver = std::function<void(const std::string& message)>;
  using SimulatedAdNetwork::SimulatedAdNetwork;

  void setSdkKey(const std::string& key) { sdkKey_ = key; }
  void initialize();
  void setEventReceiver(Receiver receiver);
  void setRewardedUserName(const std::string& name) { userName_ = name; }
  const std::string& rewardedUserName() const { return userName_; }

  void preloadInterstitial();
  bool hasPreloadedInterstitial() const { return interstitialLoaded_ && hasFill(); }
  void showInterstitial();
  void loadRewardedInterstitial();
  bool isRewardedReady() const { return rewardedLoaded_ && hasFill(); }
  void showRewardedInterstitial();
  void showBanner(BannerPosition position);
  void hideBanner();

  // Sends a message to the receiver from the SDK thread (any thread may ask).
  void emit(std::string message);

 private:
  std::string sdkKey_, userName_;
  bool interstitialLoaded_ = false, rewardedLoaded_ = false;
  Receiver receiver_;
};

// The ironSource-style SDK: keeps its rewarded video loaded by itself and
// reports availability changes; interstitials are loaded on request.
class IronSourceSdk : public SimulatedAdNetwork {
 public:
  enum class AdUnit { RewardedVideo, Interstitial };
  struct Events {
    std::function<void()> interstitialReady, interstitialShowSucceeded, interstitialClicked, interstitialOpened,
        interstitialClosed;
    std::function<void(const std::string& error)> interstitialLoadFailed, interstitialShowFailed;
    std::function<void()> rewardedOpened, rewardedClosed, rewardedStarted, rewardedEnded;
    std::function<void(bool available)> rewardedAvailabilityChanged;
    std::function<void(const std::string& placement)> rewarded;
    std::function<void(const std::string& error)> rewardedShowFailed;
  };
  using SimulatedAdNetwork::SimulatedAdNetwork;

  void init(const std::string& appKey, AdUnit unit);
  void setEvents(Events events);
  void loadInterstitial();
  bool isInterstitialReady() const { return interstitialLoaded_ && hasFill(); }
  void showInterstitial();
  bool isRewardedVideoAvailable() const { return rewardedStarted_ && hasFill(); }
  void showRewardedVideo();
  void onApplicationPause(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // The integration check: a report of what was set up.
  std::string validateIntegration() const;

 private:
  bool interstitialStarted_ = false, rewardedStarted_ = false;
  bool interstitialLoaded_ = false;
  bool paused_ = false;
  std::string appKey_;
  Events events_;
};

// The Adreel-style SDK: zones that are ready or not, and one result callback
// per show.
class AdreelSdk : public SimulatedAdNetwork {
 public:
  enum class ShowResult { Finished, Skipped, Failed };
  using ResultFn = std::function<void(ShowResult)>;
  using SimulatedAdNetwork::SimulatedAdNetwork;

  bool isSupported() const { return supported_; }
  void setSupported(bool supported) { supported_ = supported; }
  bool isInitialized() const { return started_; }
  // onStarted comes from the SDK thread once it has started.
  void initialize(const std::string& gameId, bool testMode, std::function<void()> onStarted);
  bool testMode() const { return testMode_; }
  bool isReady(const std::string& zone) const;
  void show(const std::string& zone, ResultFn onResult);

 private:
  bool supported_ = true;
  bool testMode_ = false;
  std::string gameId_;
};

// The four of them and the screen they share.
class AdSdks {
 public:
  explicit AdSdks(MainThreadQueue& main)
      : admob(kAdMob, main, screen),
        applovin(kAppLovin, main, screen),
        ironsource(kIronSource, main, screen),
        adreel(kAdreel, main, screen) {}

  static constexpr const char* kAdMob = "AdMob";
  static constexpr const char* kAppLovin = "AppLovin";
  static constexpr const char* kIronSource = "ironSource";
  static constexpr const char* kAdreel = "Adreel";

  // By name, case-insensitive; null when there is no such network.
  SimulatedAdNetwork* network(std::string_view name);

  AdScreen screen;  // first: the networks hold a reference to it
  AdMobSdk admob;
  AppLovinSdk applovin;
  IronSourceSdk ironsource;
  AdreelSdk adreel;
};

}  // namespace sl
