// The garage's showroom drawn offscreen at 1280x720 while its camera orbits,
// at each quality level: a frame's wall time and the CPU of every thread
// (the software rasteriser's included), and the same frame pass by pass.
// With a dialog up (the Arg's second value 1) the orbit waits behind it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "bench/windowed_game.h"
#include "engine/core/log.h"
#include "engine/platform/daily_reward.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace {

using bench::percentile;
using bench::processCpuMs;

void BM_GarageFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool dialog = state.range(1) != 0;
  sl::quality::setFixedResolutionScale(1.0f);
  {
    bench::WindowedGame game("Garage", "stuntline-gbench");
    app::GameHost& host = game.host();
    sl::Window* window = game.window();
    if (!window) {
      state.SkipWithError("no GL context (no display and no offscreen EGL)");
      return;
    }
    // A returning player: no first-start dialog, today's reward taken; or a
    // fresh save, whose profile panel covers the showroom.
    sl::PrefStore& store = sl::prefs();
    store.setInt(game::keys::Graphics, level);
    store.setInt(game::keys::FirstRunSet, 1);
    if (!dialog) {
      store.setInt(game::keys::PolicyTut, 1);
      store.setInt(game::keys::FirstAttempt, 1);
      store.setInt(game::keys::Login, 1);
      store.setString(game::keys::PlayerName, "Pat");
      store.setInt(game::keys::IsLanguageSelected, 1);
      store.setInt(sl::DailyReward::kLastDayKey,
                   static_cast<int>(sl::DailyReward::dayOf(sl::DailyReward::systemLocalSeconds())));
    }
    auto frame = [&] {
      host.step();
      window->present(false);
      window->finish();
    };
    for (int i = 0; i < 90; ++i) frame();  // past the header's slide-in
    sl::quality::setLevel(level);
    sl::Renderer& renderer = *window->renderer();
    // As the game's own loop draws: what did not change is not drawn again.
    renderer.setRestWhenStill(true);
    const bool profile = state.range(2) != 0;
    renderer.setProfiling(profile);
    std::vector<double> ms;
    std::vector<std::vector<double>> passMs(sl::Renderer::kPassCount);
    std::vector<double> kpx(sl::Renderer::kPassCount), draws(sl::Renderer::kPassCount);
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      frame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      const sl::Renderer::Stats& st = renderer.stats();
      for (size_t p = 0; p < passMs.size(); ++p) {
        passMs[p].push_back(st.passes[p].cpuMs);
        kpx[p] += static_cast<double>(std::max<int64_t>(st.passes[p].samples, 0)) / 1000.0;
        draws[p] += st.passes[p].drawCalls;
      }
    }
    const double n = static_cast<double>(ms.size());
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpu0) / n;
    state.counters["median_ms"] = percentile(ms, 0.5);
    if (profile) {
      for (size_t p = 0; p < passMs.size(); ++p) {
        const std::string name = sl::Renderer::passName(static_cast<int>(p));
        if (draws[p] == 0) continue;
        state.counters[name + "_cpu_ms"] = percentile(passMs[p], 0.5);
        state.counters[name + "_kpx"] = kpx[p] / n;
        state.counters[name + "_draws"] = draws[p] / n;
      }
    }
    renderer.setProfiling(false);
    renderer.setRestWhenStill(false);
    state.SetLabel(std::string(sl::quality::name(level)) + (dialog ? ", profile panel up" : ", orbiting"));
  }
  sl::quality::setFixedResolutionScale(0.0f);
}
// Args: quality level, dialog up, profiled.
BENCHMARK(BM_GarageFrame)
    ->Args({0, 0, 0})->Args({1, 0, 0})->Args({2, 0, 0})->Args({0, 1, 0})
    ->Args({0, 0, 1})->Args({1, 0, 1})
    ->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace
