#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/ad_sdk.h"
#include "engine/platform/analytics.h"
#include "engine/platform/game_service.h"
#include "engine/platform/main_thread_queue.h"
#include "engine/platform/remote_config.h"

namespace sl {

// What the game believes it runs on. Ads act only on the phones.
enum class Device { Android, Ios, Desktop };
std::optional<Device> parseDevice(std::string_view name);
const char* deviceName(Device d);

// The phone platform's basic services, on a desktop.
class Platform {
 public:
  Device device() const { return device_; }
  void setDevice(Device d) { device_ = d; }
  bool isPhone() const { return device_ == Device::Android || device_ == Device::Ios; }

  // SDK callbacks reach the main thread through this queue; the engine
  // drains it once a frame.
  MainThreadQueue& mainThread() { return mainThread_; }
  AdSdks& ads() { return ads_; }
  RemoteConfig& remoteConfig() { return remoteConfig_; }
  GameService& gameService() { return gameService_; }

  // Network reachability: a setting; by default reachable when any
  // non-loopback interface is up.
  bool reachable() const;
  void setReachable(std::optional<bool> value) { reachable_ = value; }

  // The short on-screen notice.
  struct Toast {
    std::string text;
    double remaining = 0.0;
  };
  static constexpr double kShortToastSeconds = 2.0;
  void showToast(std::string text, double seconds = kShortToastSeconds);
  const std::optional<Toast>& toast() const { return toast_; }
  void advanceToast(double realDelta);

  // Opens a URL in the system browser, without a shell. When opening is off
  // (headless runs, tests) the URL is only logged and remembered.
  bool openUrl(const std::string& url);
  void setOpenUrls(bool open) { openUrls_ = open; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  // A uniform random integer in [lo, hi); lo when the range is empty.
  int randomRange(int lo, int hi);
  void seedRandom(uint32_t seed) { random_.seed(seed); }

  const std::string& appId() const { return appId_; }
  void setAppId(std::string id) { appId_ = std::move(id); }

  // Whether the screen may sleep while the game runs, and the frame rate
  // the game asks for; the window applies both.
  void setScreenSleepAllowed(bool allowed) { screenSleepAllowed_ = allowed; }
  bool screenSleepAllowed() const { return screenSleepAllowed_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }

  void quit();
  bool quitRequested() const { return quit_; }

  Analytics& analytics() { return analytics_; }

  // The persistent data folder; created on first use.
  const std::filesystem::path& dataDir() const { return dataDir_; }
  bool setDataDir(const std::filesystem::path& dir);
  static std::filesystem::path defaultDataDir();

 private:
  std::optional<bool> reachable_;
  std::optional<Toast> toast_;
  bool openUrls_ = false;
  std::vector<std::string> openedUrls_;
  std::vector<int> launchers_;  // browser launchers not yet reaped
  std::mt19937 random_{std::random_device{}()};
  std::string appId_ = "com.stuntline.game";
  bool quit_ = false;
  bool screenSleepAllowed_ = true;
  int targetFrameRate_ = 60;
  std::filesystem::path dataDir_;
  Analytics analytics_;
  Device device_ = Device::Android;
  // The queue outlives the SDKs whose threads post to it.
  MainThreadQueue mainThread_;
  AdSdks ads_{mainThread_};
  GameService gameService_{mainThread_};
  RemoteConfig remoteConfig_;
};

}  // namespace sl
