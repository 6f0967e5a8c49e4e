// A full GamePlay frame drawn offscreen at 1280x720 while the autopilot
// drives level 15, at each quality level: median and 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "app/game_host.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

namespace {

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void BM_GamePlayFrameLevel15(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  sl::quality::setLevel(static_cast<int>(state.range(0)));
  char tmpl[] = "/tmp/stuntline-rbench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  sl::log::setQuiet(true);
  {
    app::GameHost::Options o;
    o.headless = false;
    o.dataDir = dir;
    o.startScene = "GamePlay";
    o.logToFile = false;
    app::GameHost host(o);
    sl::Window::Options wo;
    wo.allowOffscreen = true;
    wo.audio = false;
    wo.vsync = false;
    auto window = sl::Window::open(host.engine(), wo);
    if (!window) {
      state.SkipWithError("no GL context (no display and no offscreen EGL)");
      return;
    }
    sl::prefs().setInt(game::keys::Level, 15);
    // Returns the milliseconds of the step alone: game update plus the GL
    // calls, before the software rasteriser's threads draw what was queued.
    auto frame = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      host.step();
      const double step = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      window->present(false);
      window->finish();  // a frame counts once it is drawn, not when queued
      return step;
    };
    frame();
    sl::Ref<sl::Object> controls = host.engine().findAnyByName("AllControls");
    for (int i = 0; i < 60 * 30 && controls && !controls->activeInHierarchy(); ++i) frame();
    if (game::GameManager* gm = game::GameManager::instance.get()) {
      game::Autopilot::drive(host.engine(), *gm->ActiveVehicle, 14);
    }
    for (int i = 0; i < 60; ++i) frame();  // past the first second
    std::vector<double> ms, steps;
    // CPU time of every thread (the software rasteriser's workers included):
    // the work a frame takes, steadier than wall time on a shared machine.
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      steps.push_back(frame());
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpu0) / static_cast<double>(ms.size());
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["step_median_ms"] = percentile(steps, 0.5);
    // What the last frame drew, to tell a draw-call cost from a pixel one.
    if (const sl::Renderer* r = window->renderer()) {
      state.counters["draw_calls"] = r->stats().drawCalls;
      state.counters["triangles"] = static_cast<double>(r->stats().triangles);
    }
    state.SetLabel(sl::quality::name(static_cast<int>(state.range(0))));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GamePlayFrameLevel15)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
