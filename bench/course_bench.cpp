// Courses: building the GamePlay scene's thirty courses, and the autopilot
// driving level 15 headless with the other twenty-nine built and hidden.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/courses/autopilot.h"
#include "game/courses/course_catalogue.h"
#include "game/prefabs/vehicle_models.h"
#include "game/prefabs/vehicle_prefabs.h"

namespace {

using game::CourseCatalogue;

constexpr int kLevel15 = 14;

// All thirty under one parent, hidden, as the scene holds them.
// (With `all` false, only level 15: the cost of the hidden ones.)
std::vector<game::BuiltCourse> buildAll(sl::Engine& e, bool all = true) {
  sl::Object& levels = e.create("Levels");
  std::vector<game::BuiltCourse> out(CourseCatalogue::kCourseCount);
  for (int i = 0; i < CourseCatalogue::kCourseCount; ++i) {
    if (all || i == kLevel15) out[i] = CourseCatalogue::shared().build(e, &levels, i);
  }
  return out;
}

void BM_BuildThirtyCourses(benchmark::State& state) {
  sl::log::setQuiet(true);
  CourseCatalogue::shared();  // files read once per run, like the scene settings
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<sl::Engine>();
    sl::PhysicsWorld::install(*e);
    state.ResumeTiming();
    auto built = buildAll(*e);
    benchmark::DoNotOptimize(built.data());
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildThirtyCourses)->Unit(benchmark::kMillisecond);

// Reading the thirty course files as a process's first level start does:
// parsing, checking and working out every course's path.
void BM_LoadCatalogue(benchmark::State& state) {
  sl::log::setQuiet(true);
  for (auto _ : state) {
    CourseCatalogue c;
    benchmark::DoNotOptimize(c.load());
  }
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

void BM_AutopilotLevel15(benchmark::State& state) {
  sl::log::setQuiet(true);
  const double dt = 1.0 / 60.0;
  double simulated = 0.0, wall = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<sl::Engine>();
    sl::PhysicsWorld::install(*e);
    game::registerVehiclePrefabs(*e);
    auto built = buildAll(*e, state.range(0) != 0);
    state.counters["components"] = static_cast<double>(e->componentCount());
    built[kLevel15].root->setActive(true);
    sl::Object* car = e->spawn(game::vehicleModels().front().name, built[kLevel15].startPoint->position(),
                               built[kLevel15].startPoint->rotation());
    game::Autopilot& pilot = game::Autopilot::drive(*e, *car, kLevel15);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    int frames = 0;
    while (!pilot.stopped() && frames < 60 * 300) {
      e->frame(dt);
      ++frames;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    simulated += frames * dt;
    if (!pilot.stopped()) state.SkipWithError("the autopilot did not finish level 15");
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = simulated / std::max(1e-9, wall);
  state.counters["sim_s"] = simulated / static_cast<double>(state.iterations());
}
// Arg 1: all thirty built, 29 hidden (the figure that counts); 0: level 15 alone.
BENCHMARK(BM_AutopilotLevel15)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
