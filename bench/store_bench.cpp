// Store costs as the game sees them: a read, a write made visible, and the
// end-of-frame commit of 20 changed keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"

namespace {

struct BenchDir {
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stuntline-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

double threadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// A store the size of a late save: every level and vehicle key filled.
void fill(sl::PrefStore& store) {
  for (int n = 1; n <= 30; ++n) {
    store.setInt("StarsIn" + std::to_string(n), 3);
    store.setFloat("TimeInMission" + std::to_string(n), 40.5f + n);
    store.setFloat("LastTimeInMission" + std::to_string(n), 38.25f + n);
    store.setInt("HighPoint" + std::to_string(n), 12);
    store.setInt("Highscore" + std::to_string(n), 12);
  }
  for (int i = 0; i < 10; ++i) {
    store.setInt("Car" + std::to_string(i), 1);
    for (int j = 0; j < 8; ++j) store.setInt("Car" + std::to_string(i) + "Color" + std::to_string(j), 1);
  }
  store.setInt("Earning", 635);
  store.setString("playerName", "Ana");
}

void BM_ReadInt(benchmark::State& state) {
  sl::PrefStore store;
  store.openInMemory();
  fill(store);
  std::string_view key = "Earning";
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt(key));
}
BENCHMARK(BM_ReadInt);

void BM_ReadFloatNumberedKey(benchmark::State& state) {
  sl::PrefStore store;
  store.openInMemory();
  fill(store);
  std::string_view key = "LastTimeInMission17";
  for (auto _ : state) benchmark::DoNotOptimize(store.getFloat(key));
}
BENCHMARK(BM_ReadFloatNumberedKey);

void BM_ReadMissing(benchmark::State& state) {
  sl::PrefStore store;
  store.openInMemory();
  fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt("RateUs", 0));
}
BENCHMARK(BM_ReadMissing);

// A write on a file-backed store: memory update plus queueing for the
// commit. Rewriting a key already queued this frame is the common case.
void BM_WriteVisible(benchmark::State& state) {
  sl::log::setQuiet(true);
  BenchDir dir;
  sl::PrefStore store;
  store.open(dir.dir + "/prefs.db");
  store.setBackgroundCheckpoints(true);
  fill(store);
  store.commitFrame();
  int32_t i = 0;
  for (auto _ : state) {
    store.setInt("Earning", ++i);
    benchmark::DoNotOptimize(store.getInt("Earning"));
  }
}
BENCHMARK(BM_WriteVisible);

// The first write of a key in a frame also copies the key into the queue.
// Batches of 1000 keys keep the paused commit out of the figure.
void BM_WriteVisibleFirstInFrame(benchmark::State& state) {
  sl::log::setQuiet(true);
  BenchDir dir;
  sl::PrefStore store;
  store.open(dir.dir + "/prefs.db");
  store.setBackgroundCheckpoints(true);
  fill(store);
  store.commitFrame();
  std::vector<std::string> keys;
  for (int n = 0; n < 1000; ++n) keys.push_back("TimeInMission" + std::to_string(n));
  size_t i = 0;
  for (auto _ : state) {
    store.setFloat(keys[i], static_cast<float>(i));
    if (++i == keys.size()) {
      i = 0;
      state.PauseTiming();
      store.commitFrame();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WriteVisibleFirstInFrame);

// commitFrame() of 20 changed keys on the main thread, in microseconds, with
// the worst frame seen and how many took over 2 ms, as the game runs it: the
// SQL and the checkpoints (the log's own, past its limit) on the store's
// thread.
void BM_CommitFrame20Keys(benchmark::State& state) {
  sl::log::setQuiet(true);
  BenchDir dir;
  sl::PrefStore store;
  store.open(dir.dir + "/prefs.db");
  store.setBackgroundCheckpoints(true);
  fill(store);
  store.commitFrame();
  std::vector<std::string> keys;
  for (int n = 1; n <= 10; ++n) {
    keys.push_back("HighPoint" + std::to_string(n));
    keys.push_back("TimeInMission" + std::to_string(n));
  }
  int32_t frame = 0;
  double worst = 0, worstCpu = 0;
  int over = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++frame;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k % 2 == 0) store.setInt(keys[k], frame);
      else store.setFloat(keys[k], static_cast<float>(frame) / 8);
    }
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuUs();
    store.commitFrame();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, us);
    worstCpu = std::max(worstCpu, threadCpuUs() - cpu0);
    over += us > 2000;
  }
  state.counters["worst_us"] = worst;
  // The main thread's own time in its worst commit: a wall time far above
  // it was the machine running something else meanwhile.
  state.counters["worst_cpu_us"] = worstCpu;
  state.counters["over_2ms"] = over;
}
BENCHMARK(BM_CommitFrame20Keys)->Unit(benchmark::kMicrosecond);

// The same at a game's pace: 16 ms between commits leaves the background
// checkpoint room to let the log start over, and leaves the caches cold, as a
// frame's own work would.
void BM_CommitFrame20KeysAt60Fps(benchmark::State& state) {
  sl::log::setQuiet(true);
  BenchDir dir;
  sl::PrefStore store;
  store.open(dir.dir + "/prefs.db");
  store.setBackgroundCheckpoints(true);
  fill(store);
  store.commitFrame();
  int32_t frame = 0;
  double worst = 0, worstCpu = 0;
  int over = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++frame;
    for (int k = 0; k < 20; ++k) store.setInt("HighPoint" + std::to_string(k + 1), frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuUs();
    store.commitFrame();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, us);
    worstCpu = std::max(worstCpu, threadCpuUs() - cpu0);
    over += us > 2000;
  }
  state.counters["worst_us"] = worst;
  // The main thread's own time in its worst commit: a wall time far above
  // it was the machine running something else meanwhile.
  state.counters["worst_cpu_us"] = worstCpu;
  state.counters["over_2ms"] = over;
}
BENCHMARK(BM_CommitFrame20KeysAt60Fps)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_Flush(benchmark::State& state) {
  sl::log::setQuiet(true);
  BenchDir dir;
  sl::PrefStore store;
  store.open(dir.dir + "/prefs.db");
  store.setBackgroundCheckpoints(true);
  fill(store);
  int32_t i = 0;
  for (auto _ : state) {
    store.setInt("Earning", ++i);
    store.flush();
  }
}
BENCHMARK(BM_Flush)->Unit(benchmark::kMicrosecond);

}  // namespace
