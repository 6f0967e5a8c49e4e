// A full GamePlay frame drawn offscreen at 1280x720 while the autopilot
// drives level 15, at each quality level: median and 99th percentile; and
// the same frame profiled pass by pass (each pass finished and timed on its
// own: time, pixels that passed the depth test, draw calls, state changes).
// STUNTLINE_BENCH_SCALE=0.6 draws the 3D view at a fixed scale (default 1).
// STUNTLINE_BENCH_DUMP=FILE writes each timed frame: its number, frame ms,
// step ms and the step's own CPU ms (a step far over its CPU time waited).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "bench/windowed_game.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

namespace {

using bench::percentile;
using bench::processCpuMs;

double lastStepCpu = 0.0;  // of the latest frame's step, main thread

// Runs `measure` on level 15 driven by the autopilot, past its first second.
template <typename Measure>
void onLevel15(benchmark::State& state, Measure measure) {
  sl::quality::setLevel(static_cast<int>(state.range(0)));
  const char* scale = std::getenv("STUNTLINE_BENCH_SCALE");
  sl::quality::setFixedResolutionScale(scale ? static_cast<float>(std::atof(scale)) : 1.0f);
  {
    bench::WindowedGame game("GamePlay", "stuntline-rbench");
    app::GameHost& host = game.host();
    sl::Window* window = game.window();
    if (!window) {
      state.SkipWithError("no GL context (no display and no offscreen EGL)");
      return;
    }
    // STUNTLINE_BENCH_LEVEL drives another course (a night one lights its lamps).
    const char* level = std::getenv("STUNTLINE_BENCH_LEVEL");
    sl::prefs().setInt(game::keys::Level, level ? std::clamp(std::atoi(level), 1, 30) : 15);
    // The pause menu sets the quality level from the store as the level starts.
    sl::prefs().setInt(game::keys::Graphics, static_cast<int>(state.range(0)));
    // Returns the milliseconds of the step alone: game update plus the GL
    // calls, before the software rasteriser's threads draw what was queued.
    auto frame = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      timespec c0{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
      host.step();
      timespec c1{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
      lastStepCpu = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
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
    measure(frame, *window->renderer());
    state.SetLabel(sl::quality::name(static_cast<int>(state.range(0))));
  }
  sl::quality::setFixedResolutionScale(0.0f);
}

void BM_GamePlayFrameLevel15(benchmark::State& state) {
  onLevel15(state, [&state](auto& frame, sl::Renderer& renderer) {
    std::vector<double> ms, steps, stepCpu;
    // CPU time of every thread (the software rasteriser's workers included):
    // the work a frame takes, steadier than wall time on a shared machine.
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      steps.push_back(frame());
      stepCpu.push_back(lastStepCpu);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpu0) / static_cast<double>(ms.size());
    if (const char* dump = std::getenv("STUNTLINE_BENCH_DUMP")) {
      if (FILE* f = std::fopen(dump, "w")) {
        for (size_t i = 0; i < ms.size(); ++i) std::fprintf(f, "%zu %.3f %.3f %.3f\n", i, ms[i], steps[i], stepCpu[i]);
        std::fclose(f);
      }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["step_median_ms"] = percentile(steps, 0.5);
    // What the last frame drew, to tell a draw-call cost from a pixel one.
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(renderer.stats().triangles);
  });
}
BENCHMARK(BM_GamePlayFrameLevel15)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMillisecond);

// Where a frame's time goes: per pass the median time, kilopixels that
// passed the depth test, draw calls and kilotriangles; per frame the state
// changes and the time outside the passes (the game's update and queueing).
void BM_GamePlayFrameProfile(benchmark::State& state) {
  onLevel15(state, [&state](auto& frame, sl::Renderer& renderer) {
    renderer.setProfiling(true);
    std::vector<std::vector<double>> ms(sl::Renderer::kPassCount), cpu(sl::Renderer::kPassCount);
    std::vector<double> kpx(sl::Renderer::kPassCount), draws(sl::Renderer::kPassCount), ktris(sl::Renderer::kPassCount);
    std::vector<double> total, programs, materials, textures, vaos;
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      frame();
      total.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      const sl::Renderer::Stats& st = renderer.stats();
      for (int p = 0; p < sl::Renderer::kPassCount; ++p) {
        const auto& ps = st.passes[static_cast<size_t>(p)];
        ms[static_cast<size_t>(p)].push_back(ps.ms);
        cpu[static_cast<size_t>(p)].push_back(ps.cpuMs);
        kpx[static_cast<size_t>(p)] += static_cast<double>(std::max<int64_t>(ps.samples, 0)) / 1000.0;
        draws[static_cast<size_t>(p)] += ps.drawCalls;
        ktris[static_cast<size_t>(p)] += static_cast<double>(ps.triangles) / 1000.0;
      }
      programs.push_back(st.programChanges);
      materials.push_back(st.materialChanges);
      textures.push_back(st.textureBinds);
      vaos.push_back(st.vaoBinds);
    }
    renderer.setProfiling(false);
    const double n = static_cast<double>(total.size());
    double passes = 0.0;
    for (int p = 0; p < sl::Renderer::kPassCount; ++p) {
      const std::string name = sl::Renderer::passName(p);
      const double med = percentile(ms[static_cast<size_t>(p)], 0.5);
      passes += med;
      state.counters[name + "_ms"] = med;
      state.counters[name + "_cpu_ms"] = percentile(cpu[static_cast<size_t>(p)], 0.5);
      state.counters[name + "_kpx"] = kpx[static_cast<size_t>(p)] / n;
      state.counters[name + "_draws"] = draws[static_cast<size_t>(p)] / n;
      state.counters[name + "_ktris"] = ktris[static_cast<size_t>(p)] / n;
    }
    state.counters["frame_ms"] = percentile(total, 0.5);
    state.counters["outside_passes_ms"] = percentile(total, 0.5) - passes;
    state.counters["program_changes"] = percentile(programs, 0.5);
    state.counters["material_changes"] = percentile(materials, 0.5);
    state.counters["texture_binds"] = percentile(textures, 0.5);
    state.counters["vao_binds"] = percentile(vaos, 0.5);
    state.counters["scene_px"] = renderer.stats().sceneSize.x * renderer.stats().sceneSize.y;
    state.counters["sky_share"] = renderer.stats().skyShare;
  });
}
BENCHMARK(BM_GamePlayFrameProfile)->Arg(0)->Arg(1)->Arg(2)->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace
