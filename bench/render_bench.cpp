// Frame time of the renderer offscreen at 1280x720: 2000 lit boxes on a
// ground plane with a HUD label, at each quality level (median and 99th
// percentile in the counters), and start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/windowed_game.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/render/window.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace {

using Clock = std::chrono::steady_clock;

// Members are destroyed in reverse order, so the window goes before the engine it was opened on.
// Swapping the two would turn that round.
struct Scene {
  std::unique_ptr<sl::Engine> engine;
  std::unique_ptr<sl::Window> window;
};

Scene open() {
  // The last argument, 0, keeps a driver the caller has already set. This has to run before the
  // window opens, because SDL reads the variable when its video starts.
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene s;
  sl::Engine::Options eo;
  eo.headless = false;
  s.engine = std::make_unique<sl::Engine>(eo);
  sl::UiSystem::install(*s.engine);
  sl::Window::Options wo;
  wo.allowOffscreen = true;
  wo.audio = false;
  // With vsync on, presenting would wait for the display and the figures would show its refresh
  // rate instead of the frame's cost.
  wo.vsync = false;
  // The window is null without a GL context, so callers test it before they build or draw.
  s.window = sl::Window::open(*s.engine, wo);
  return s;
}

void build(sl::Engine& e) {
  e.create("Environment").add<sl::Environment>();
  auto& sun = e.create("Sun");
  sun.setLocalEuler({50, -35, 0});
  sun.add<sl::Light>();
  auto ground = sl::Material::make({1, 1, 1, 1}, "grass");
  ground->setTextureScale({40, 40});
  e.create("Ground").add<sl::MeshRenderer>(sl::meshes::plane({400, 400}), ground);
  auto box = sl::meshes::box();
  std::vector<sl::MaterialPtr> mats;
  for (int i = 0; i < 8; ++i) mats.push_back(sl::Material::make({0.3f + 0.08f * i, 0.8f - 0.07f * i, 0.4f, 1}));
  // A grid 50 wide and 40 deep at a spacing of 3, with heights cycling through 0.5, 1.5 and 2.5.
  // Box 1234 falls in column 34 of row 24: x = 27, y = 1.5, z = 72, turned by 22 degrees.
  for (int i = 0; i < 2000; ++i) {
    auto& o = e.create("Box");
    o.setLocalPosition({static_cast<float>(i % 50) * 3.0f - 75.0f, 0.5f + static_cast<float>(i % 3), static_cast<float>(i / 50) * 3.0f});
    o.setLocalEuler({0, static_cast<float>(i * 13 % 90), 0});
    o.add<sl::MeshRenderer>(box, mats[static_cast<size_t>(i) % mats.size()]);
  }
  auto& cam = e.create("Cam");
  cam.setLocalPosition({0, 12, -20});
  cam.lookAt({0, 0, 40});
  cam.add<sl::Camera>();
  sl::Object& canvas = sl::Canvas::create(e, "HUD");
  sl::RectTransform::create(canvas, "Clock", {0, -320}, {300, 60}).add<sl::Label>("01:24").setFontSize(40);
}

using bench::percentile;

void BM_FrameBoxes(benchmark::State& state) {
  sl::quality::setLevel(static_cast<int>(state.range(0)));
  Scene s = open();
  if (!s.window) {
    state.SkipWithError("no GL context (no display and no offscreen EGL)");
    return;
  }
  build(*s.engine);
  // Ten untimed frames come first, so that work done only on the first draws stays out of the
  // samples.
  for (int i = 0; i < 10; ++i) {
    s.engine->frame(1.0 / 60.0);
    s.window->present(false);
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    s.engine->frame(1.0 / 60.0);
    s.window->present(false);
    // Waits for the drawing itself; without it a sample could end while commands are still queued.
    s.window->finish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  // With 200 samples the median is element 100 of the sorted times and the 99th percentile element
  // 198, counted from 0, which is the second slowest frame.
  state.counters["median_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  state.SetLabel(sl::quality::name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FrameBoxes)->Arg(0)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);

// Window, GL, shaders, procedural textures and the font, then one frame.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Scene s = open();
    if (!s.window) {
      state.SkipWithError("no GL context");
      return;
    }
    build(*s.engine);
    s.engine->frame(1.0 / 60.0);
    s.window->present(false);
    s.window->finish();  // drawn, not just queued
    // Only the time set here is counted. The scene is destroyed afterwards, at the end of the
    // iteration, so teardown stays out of the figure.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
