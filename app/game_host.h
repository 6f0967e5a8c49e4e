#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/platform/data_dir_lock.h"
#include "engine/platform/platform_settings.h"

namespace app {

// SIGINT and SIGTERM ask the game to stop: every loop (frames, waits, the
// window) ends at the next frame, the store is flushed as the host goes,
// and the process exits with 128 + the signal's number.
void catchStopSignals();
// The signal that asked to stop, or 0.
int stopSignal();

// Boots the engine with every platform system the game needs, registers the
// game and its persistent services, and starts the first scene on demand.
// The binary, the script runner and the test harness all go through here.
class GameHost {
 public:
  struct Options {
    bool headless = true;
    // False for a run that never draws (see sl::Engine::Options).
    bool renderMeshes = true;
    std::filesystem::path dataDir;  // empty: the platform default
    std::string startScene;         // empty: the game's own start scene
    double fixedFrameDt = 1.0 / 60.0;
    bool logToFile = true;
    // The descriptor URL of every cross-promotion handler for this run.
    std::optional<std::string> promoUrl;
    // The simulated phone: the data folder's platform.json, then these.
    sl::PlatformSettings platform;
  };

  explicit GameHost(Options options);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  sl::Engine& engine() { return *engine_; }
  // Set when another game holds the data folder: nothing of it was opened
  // (the store is in memory) and the game must not run.
  const std::string& folderInUse() const { return folderInUse_; }
  const Options& options() const { return options_; }

  // Builds the start scene if it is not built yet. False when it is unknown.
  bool ensureStarted();
  bool started() const { return started_; }

  // One frame of the fixed headless clock (or the given real time).
  void step();
  void step(double realDelta);
  void stepFrames(int frames);
  // Advances frames until `seconds` of real time have passed.
  void stepSeconds(double seconds);

  // Set when a window exists: saves the last drawn frame as PNG (false with
  // a log line), and shows each frame stepped outside the window's own loop.
  using ScreenshotHook = std::function<bool(const std::string& path)>;
  void setScreenshotHook(ScreenshotHook hook) { screenshot_ = std::move(hook); }
  const ScreenshotHook& screenshotHook() const { return screenshot_; }
  void setPresentHook(std::function<void()> hook) { present_ = std::move(hook); }

 private:
  void applyPlatformSettings();
  // Opens libcurl while the start-up waits on the disk; joined last.
  std::jthread httpPreload_;
  ScreenshotHook screenshot_;
  std::function<void()> present_;
  Options options_;
  sl::DataDirLock lock_;
  std::string folderInUse_;
  std::unique_ptr<sl::Engine> engine_;
  bool started_ = false;
  bool startFailed_ = false;
};

}  // namespace app
