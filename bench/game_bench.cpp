#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <link.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "app/game_host.h"
#include "bench/windowed_game.h"
#include "engine/core/log.h"
#include "engine/render/window.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

// Every heap allocation of the process, to count them per frame.
static std::atomic<long> g_allocations{0};
// While set, each allocation's call stack is looked at: one made inside the
// GL driver (its shader compiler is C++ too) is counted apart.
static std::atomic<bool> g_splitDriver{false};
static std::atomic<long> g_driverAllocations{0};

namespace {

struct Range {
  uintptr_t lo, hi;
};
Range g_driver[64];
int g_driverCount = 0;

bool isDriverLibrary(const char* name) {
  return name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM") || std::strstr(name, "libgallium") ||
                  std::strstr(name, "mesa") || std::strstr(name, "libGL") || std::strstr(name, "libEGL") ||
                  std::strstr(name, "libglapi"));
}

// The driver's code ranges, once the driver is loaded (after a window opened).
void findDriver() {
  g_driverCount = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (!isDriverLibrary(info->dlpi_name)) return 0;
        for (int i = 0; i < info->dlpi_phnum && g_driverCount < 64; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
          const uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
          g_driver[g_driverCount++] = {lo, lo + ph.p_memsz};
        }
        return 0;
      },
      nullptr);
}

bool calledFromDriver() {
  void* frames[32];
  const int n = backtrace(frames, 32);
  for (int i = 1; i < n; ++i) {
    const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
    for (int r = 0; r < g_driverCount; ++r) {
      if (pc >= g_driver[r].lo && pc < g_driver[r].hi) return true;
    }
  }
  return false;
}

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_splitDriver.load(std::memory_order_relaxed) && calledFromDriver()) {
    g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// GCC does not see that the operator new above allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Session {
  std::filesystem::path dir;
  std::unique_ptr<app::GameHost> host;
  double startMs = 0;     // the scene's build and its first frame
  double slowestMs = 0;   // the slowest frame stepped by until()
  explicit Session(int level) {
    char tmpl[] = "/tmp/stuntline-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    sl::log::setQuiet(true);
    app::GameHost::Options o;
    o.dataDir = dir;
    o.startScene = "GamePlay";
    o.logToFile = false;
    o.renderMeshes = false;  // as a --headless run
    host = std::make_unique<app::GameHost>(o);
    sl::prefs().setInt(game::keys::Level, level);
    sl::prefs().setInt(game::keys::UnlockedLevel, 30);
    sl::prefs().setInt(game::keys::GameTutorial, 1);  // past level 1's instruction panel
    const auto t0 = std::chrono::steady_clock::now();
    host->step();
    startMs = msSince(t0);
  }
  ~Session() {
    host.reset();
    std::filesystem::remove_all(dir);
  }
  bool active(const char* name) {
    sl::Object* o = host->engine().findAnyByName(name);
    return o && o->activeInHierarchy();
  }
  // Steps until the named object shows; returns the frames it took. The
  // object is looked up once, so the search is not what gets measured.
  long until(const char* name, long maxFrames) {
    sl::Ref<sl::Object> o = host->engine().findAnyByName(name);
    long f = 0;
    while (f < maxFrames && o && !o->activeInHierarchy()) {
      const auto t0 = std::chrono::steady_clock::now();
      host->step();
      slowestMs = std::max(slowestMs, msSince(t0));
      ++f;
    }
    return f;
  }
};

// The autopilot plays every level in a row, each from the level list's
// start to its completion panel, with every gameplay component at work.
// Besides the speed: each level's start (scene build and first frame; the
// first level also reads the catalogue) and its slowest frame, which is
// the finish or the result panel when disk work lands on the main thread.
void BM_PlayAllThirtyLevels(benchmark::State& state) {
  long frames = 0;
  double wall = 0, cpu = 0, processCpu = 0;
  int completed = 0;
  std::vector<double> starts, slowest;
  for (auto _ : state) {
    for (int level = 1; level <= 30; ++level) {
      Session s(level);
      starts.push_back(s.startMs);
      auto t0 = std::chrono::steady_clock::now();
      const double c0 = threadCpuSeconds();
      const double p0 = processCpuSeconds();
      long f = s.until("AllControls", 60L * 30);
      game::GameManager* gm = game::GameManager::instance.get();
      if (!gm || !gm->ActiveVehicle) continue;
      game::Autopilot::drive(s.host->engine(), *gm->ActiveVehicle, level - 1);
      f += s.until("LevelComplete", 60L * 240);
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      cpu += threadCpuSeconds() - c0;
      processCpu += processCpuSeconds() - p0;
      for (int i = 0; i < 60 * 4; ++i) {  // the result panel's count-ups
        const auto t1 = std::chrono::steady_clock::now();
        s.host->step();
        s.slowestMs = std::max(s.slowestMs, msSince(t1));
      }
      slowest.push_back(s.slowestMs);
      frames += f;
      if (s.active("LevelComplete")) {
        ++completed;
      } else {
        std::fprintf(stderr, "level %d: no completion\n", level);
      }
    }
  }
  const double simulated = static_cast<double>(frames) / 60.0;
  state.counters["levels_completed"] = completed;
  state.counters["sim_x_real"] = simulated / wall;
  // The same on the main thread's own CPU time: what an idle core would do
  // (a busy machine takes the core away now and then).
  state.counters["sim_x_cpu"] = simulated / cpu;
  // Every thread's CPU: what the game's other threads take from a shared core.
  state.counters["sim_x_process_cpu"] = simulated / processCpu;
  state.counters["ns_per_frame"] = wall * 1e9 / static_cast<double>(frames);
  if (!starts.empty()) {
    state.counters["start_ms_first"] = starts.front();
    std::vector<double> rest(starts.begin() + 1, starts.end());
    state.counters["start_ms_median"] = median(rest);
    state.counters["start_ms_max"] = rest.empty() ? 0 : *std::max_element(rest.begin(), rest.end());
    state.counters["slowest_frame_ms_median"] = median(slowest);
    state.counters["slowest_frame_ms_max"] = *std::max_element(slowest.begin(), slowest.end());
    std::fprintf(stderr, "level start ms:");
    for (double ms : starts) std::fprintf(stderr, " %.1f", ms);
    std::fprintf(stderr, "\nslowest frame ms:");
    for (double ms : slowest) std::fprintf(stderr, " %.1f", ms);
    std::fprintf(stderr, "\n");
  }
}
BENCHMARK(BM_PlayAllThirtyLevels)->Iterations(1)->Unit(benchmark::kSecond);

// Heap allocations per frame while the autopilot drives level 1 steadily.
void BM_AllocationsPerDrivingFrame(benchmark::State& state) {
  Session s(1);
  s.until("AllControls", 60L * 30);
  game::GameManager* gm = game::GameManager::instance.get();
  game::Autopilot::drive(s.host->engine(), *gm->ActiveVehicle, 0);
  for (int i = 0; i < 120; ++i) s.host->step();  // up to speed
  long frames = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    s.host->step();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_AllocationsPerDrivingFrame)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same for a frame drawn offscreen at 1280x720 (level 1, the HUD's
// labels changing as the clock runs, the speed every frame): the game's and
// the engine's own heap allocations, counted through operator new. The GL
// driver's C allocations are not seen; its C++ ones (the software
// rasteriser's shader compiler) are counted apart, by call stack.
void BM_AllocationsPerRenderedFrame(benchmark::State& state) {
  {
    bench::WindowedGame game("GamePlay", "stuntline-abench");
    app::GameHost& host = game.host();
    sl::Window* window = game.window();
    if (!window) {
      state.SkipWithError("no GL context (no display and no offscreen EGL)");
      return;
    }
    sl::prefs().setInt(game::keys::Level, 1);
    auto frame = [&] {
      host.step();
      window->present(false);
    };
    frame();
    sl::Ref<sl::Object> controls = host.engine().findAnyByName("AllControls");
    for (int i = 0; i < 60 * 30 && controls && !controls->activeInHierarchy(); ++i) frame();
    if (game::GameManager* gm = game::GameManager::instance.get()) {
      game::Autopilot::drive(host.engine(), *gm->ActiveVehicle, 0);
    }
    for (int i = 0; i < 120; ++i) frame();  // up to speed, every text drawn once
    findDriver();
    long frames = 0;
    const long before = g_allocations.load(), driverBefore = g_driverAllocations.load();
    g_splitDriver = true;
    for (auto _ : state) {
      frame();
      ++frames;
    }
    g_splitDriver = false;
    const long driver = g_driverAllocations.load() - driverBefore;
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before - driver) / static_cast<double>(frames);
    state.counters["driver_allocs_per_frame"] = static_cast<double>(driver) / static_cast<double>(frames);
  }
}
BENCHMARK(BM_AllocationsPerRenderedFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
