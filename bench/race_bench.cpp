// The ghost's pace: built once from the stored run at the level's start,
// then one lookup per frame for the live gap. Runs of one minute and of the
// recorder's cap (45 minutes at 60 fps) along level 1's course, driven
// back and forth along it so that progress stalls as a real run's does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/courses/course_catalogue.h"
#include "game/ghost/ghost.h"
#include "game/ghost/ghost_pace.h"

namespace {

const game::CoursePath& course() { return *game::CourseCatalogue::shared().course(0)->path; }

std::vector<game::GhostShot> run(size_t frames) {
  const game::CoursePath& path = course();
  const float span = path.finishDistance() - game::CoursePath::kStartDistance;
  std::vector<game::GhostShot> out;
  out.reserve(frames);
  for (size_t i = 0; i < frames; ++i) {
    // 20 m/s, and the run goes to the finish and back again.
    const float travelled = 20.0f * static_cast<float>(i) / 60.0f;
    const float lap = std::fmod(travelled, 2.0f * span);
    const float d = game::CoursePath::kStartDistance + (lap < span ? lap : 2.0f * span - lap);
    out.emplace_back(1000.0f * static_cast<float>(i) / 60.0f, path.at(d).position + glm::vec3(0, 0.6f, 0),
                     glm::quat(1, 0, 0, 0));
  }
  return out;
}

void BM_GhostPaceBuild(benchmark::State& state) {
  const std::vector<game::GhostShot> shots = run(static_cast<size_t>(state.range(0)));
  game::GhostPace pace;
  for (auto _ : state) {
    pace.build(shots, course());
    benchmark::DoNotOptimize(pace.reach());
  }
  state.counters["frames"] = static_cast<double>(shots.size());
}
BENCHMARK(BM_GhostPaceBuild)->Arg(60 * 60)->Arg(game::Ghost::kMaxFrames)->Unit(benchmark::kMillisecond);

void BM_GhostGapLookup(benchmark::State& state) {
  const game::GhostPace pace(run(static_cast<size_t>(state.range(0))), course());
  float d = game::CoursePath::kStartDistance, now = 0.0f;
  for (auto _ : state) {
    d += 0.33f;
    if (d > pace.reach()) d = game::CoursePath::kStartDistance;
    now += 1.0f / 60.0f;
    benchmark::DoNotOptimize(pace.gap(now, d));
  }
}
BENCHMARK(BM_GhostGapLookup)->Arg(60 * 60)->Arg(game::Ghost::kMaxFrames);

}  // namespace
