#pragma once
// What the benches that draw share: the game in a window (offscreen where
// there is no display) on a fresh data folder, and the statistics they
// report.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "engine/core/log.h"
#include "engine/render/window.h"

namespace bench {

inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// CPU time of every thread (the software rasteriser's workers included).
inline double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The host starting in `scene`, drawing through a window without vsync or
// sound; the data folder goes when this does.
class WindowedGame {
 public:
  WindowedGame(const std::string& scene, const std::string& folderPrefix) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string tmpl = "/tmp/" + folderPrefix + "-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    sl::log::setQuiet(true);
    app::GameHost::Options o;
    o.headless = false;
    o.dataDir = dir_;
    o.startScene = scene;
    o.logToFile = false;
    host_ = std::make_unique<app::GameHost>(o);
    sl::Window::Options wo;
    wo.allowOffscreen = true;
    wo.audio = false;
    wo.vsync = false;
    window_ = sl::Window::open(host_->engine(), wo);
  }
  ~WindowedGame() {
    window_.reset();  // the GL context before the scene it draws
    host_.reset();
    std::filesystem::remove_all(dir_);
  }
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  app::GameHost& host() { return *host_; }
  // Null when there is no GL context (no display and no offscreen EGL).
  sl::Window* window() { return window_.get(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<app::GameHost> host_;
  std::unique_ptr<sl::Window> window_;
};

}  // namespace bench
