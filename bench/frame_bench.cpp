#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

struct Mover : sl::Component {
  float x = 0.0f;
  void update() override { x += clock().deltaTime(); }
  void fixedUpdate() override { x -= 0.5f * clock().deltaTime(); }
};

sl::Seq ticker(int& n) {
  for (;;) {
    ++n;
    co_await sl::nextFrame();
  }
}

// One headless frame: 1,000 active objects with an update and a fixed update
// component each, and 100 running sequences.
void BM_HeadlessFrame(benchmark::State& state) {
  sl::Engine e;
  int ticks = 0;
  for (int i = 0; i < 1000; ++i) {
    auto& o = e.create("obj" + std::to_string(i));
    auto& m = o.add<Mover>();
    if (i < 100) m.startSequence(ticker(ticks));
  }
  e.frame(1.0 / 60.0);
  for (auto _ : state) {
    e.frame(1.0 / 60.0);
  }
  benchmark::DoNotOptimize(ticks);
  state.counters["sequences"] = static_cast<double>(e.sequences().runningCount());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
