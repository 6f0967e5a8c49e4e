// 100,000 body frames through our ghost list writer and reader, in memory
// and through files, side by side with Mono's BinaryFormatter on the same
// list (ghost_interop.cs in bench mode, compiled and run in this process's
// run when mcs and mono are on PATH).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "engine/core/log.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/recording_buffer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 100000;

// The same values as the C# program's bench list.
const std::vector<game::GhostShot>& frames() {
  static const std::vector<game::GhostShot> v = [] {
    std::vector<game::GhostShot> out;
    out.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      float f = static_cast<float>(i);
      glm::quat q;
      q.w = 0.25f;
      q.x = -f;
      q.y = 0.75f;
      q.z = f * 0.01f;
      out.emplace_back(16.6f * f + 0.1f, glm::vec3(f, -0.5f * f, 1e-3f * f), q);
    }
    return out;
  }();
  return v;
}

fs::path benchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("ghost_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct Ours {
  double writeMs = 0, readMs = 0, fileWriteMs = 0, fileReadMs = 0;
  size_t bytes = 0;
} ours;

// Mean wall time per iteration of the last run of a benchmark, in ms.
class Clock {
 public:
  explicit Clock(double& slot) : slot_(slot), start_(std::chrono::steady_clock::now()) {}
  void stop(benchmark::State& state) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    slot_ = ms / static_cast<double>(state.iterations());
  }

 private:
  double& slot_;
  std::chrono::steady_clock::time_point start_;
};

void BM_GhostWriteMemory(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  Clock clock(ours.writeMs);
  for (auto _ : state) {
    game::writeGhostList(std::span<const game::GhostShot>(frames()), bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  clock.stop(state);
  ours.bytes = bytes.size();
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_GhostReadMemory(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  game::writeGhostList(std::span<const game::GhostShot>(frames()), bytes);
  std::vector<game::GhostShot> out;
  Clock clock(ours.readMs);
  for (auto _ : state) {
    sl::nrbf::ReadError error;
    if (!game::readGhostList(bytes, out, error)) state.SkipWithError(error.reason.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  clock.stop(state);
}

void BM_GhostWriteFile(benchmark::State& state) {
  sl::log::setQuiet(true);
  const fs::path file = game::ghostBodyFile(benchDir(), "G", 12);
  Clock clock(ours.fileWriteMs);
  for (auto _ : state) {
    if (!game::saveGhostFile(file, frames())) state.SkipWithError("save failed");
  }
  clock.stop(state);
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}

void BM_GhostReadFile(benchmark::State& state) {
  sl::log::setQuiet(true);
  const fs::path file = game::ghostBodyFile(benchDir(), "G", 12);
  game::saveGhostFile(file, frames());
  std::vector<game::GhostShot> out;
  Clock clock(ours.fileReadMs);
  for (auto _ : state) {
    if (!game::loadGhostFile(file, out)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(out.data());
  }
  clock.stop(state);
}

// Recording one frame into a reserved buffer: no allocation, a few ns.
void BM_GhostRecordFrame(benchmark::State& state) {
  game::RecordingBuffer<game::GhostShot> buffer(kFrames);
  const glm::quat q = glm::identity<glm::quat>();
  float t = 0;
  for (auto _ : state) {
    if (buffer.size() == kFrames) buffer.clear();
    t += 16.6f;
    buffer.record(t, glm::vec3(t, 0, 0), q);
  }
  state.counters["capacity"] = static_cast<double>(buffer.capacity());
}

std::optional<fs::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

std::string quoted(const fs::path& p) {
  std::string s(1, '\'');
  s += p.string();
  s += '\'';
  return s;
}

std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  status = ::pclose(pipe);
  return out;
}

double field(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + "=");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

// Mono times itself (best of three, after a warm-up round inside); this
// row reports its figures and the ratios to ours measured above.
void BM_MonoBinaryFormatter(benchmark::State& state) {
  auto mcs = onPath("mcs");
  auto mono = onPath("mono");
  if (!mcs || !mono) {
    state.SkipWithError("mcs and mono are not on PATH");
    for (auto _ : state) {
    }
    return;
  }
  const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "tests" / "interop" / "ghost_interop.cs";
  const fs::path exe = benchDir() / "ghost_interop.exe";
  int status = 0;
  std::string out = run(quoted(*mcs) + " -nologo -optimize+ -out:" + quoted(exe) + " " + quoted(source), status);
  if (status != 0) {
    out.insert(0, "mcs failed: ");
    state.SkipWithError(out.c_str());
    for (auto _ : state) {
    }
    return;
  }
  std::string line;
  for (auto _ : state) {
    line = run(quoted(*mono) + " " + quoted(exe) + " bench " + std::to_string(kFrames) + " " + quoted(benchDir()),
               status);
  }
  if (status != 0 || line.find("mono frames=") == std::string::npos) {
    line.insert(0, "mono failed: ");
    state.SkipWithError(line.c_str());
    return;
  }
  const double ser = field(line, "serialize_ms"), de = field(line, "deserialize_ms");
  const double fileSer = field(line, "file_serialize_ms"), fileDe = field(line, "file_deserialize_ms");
  state.counters["mono_bytes"] = field(line, "bytes");
  state.counters["our_bytes"] = static_cast<double>(ours.bytes);
  state.counters["mono_write_ms"] = ser;
  state.counters["mono_read_ms"] = de;
  state.counters["our_write_ms"] = ours.writeMs;
  state.counters["our_read_ms"] = ours.readMs;
  state.counters["write_x"] = ours.writeMs > 0 ? ser / ours.writeMs : 0;
  state.counters["read_x"] = ours.readMs > 0 ? de / ours.readMs : 0;
  state.counters["file_write_x"] = ours.fileWriteMs > 0 ? fileSer / ours.fileWriteMs : 0;
  state.counters["file_read_x"] = ours.fileReadMs > 0 ? fileDe / ours.fileReadMs : 0;
  std::printf("%s", line.c_str());
  std::printf("ours frames=%d bytes=%zu write_ms=%.2f read_ms=%.2f file_write_ms=%.2f file_read_ms=%.2f\n", kFrames,
              ours.bytes, ours.writeMs, ours.readMs, ours.fileWriteMs, ours.fileReadMs);
  std::printf("ratio mono/ours: write %.0fx read %.0fx file write %.0fx file read %.0fx\n", ser / ours.writeMs,
              de / ours.readMs, fileSer / ours.fileWriteMs, fileDe / ours.fileReadMs);
}

BENCHMARK(BM_GhostWriteMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostRecordFrame);
BENCHMARK(BM_MonoBinaryFormatter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
