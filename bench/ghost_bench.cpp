// 100,000 body frames through our ghost list writer and reader, in memory
// and through files, side by side with Mono's BinaryFormatter on the same
// list (ghost_interop.cs in bench mode, compiled and run in this process's
// run when mcs and mono are on PATH). The comparison times ours and Mono's
// rounds alternately (A B A B) and reports the median of the per-pair
// ratios, so a machine that gets busier halfway through moves both sides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/recording_buffer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The length is also passed to the C# program on its command line and is the capacity of the
// recording buffer, so both sides of the comparison handle lists of the same size.
constexpr int kFrames = 100000;

// The same values as the C# program's bench list.
const std::vector<game::GhostShot>& frames() {
  // Built on the first call and kept until the process ends, so the references and spans handed
  // out stay valid in every benchmark.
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
      // Frame 2, for example, gets time 33.3, position (2, -1, 0.002) and rotation w 0.25, x -2, y
      // 0.75, z 0.02. The rotation is not unit length; it is only data to store. A change here
      // must be made in the C# list too, or the two sides no longer write the same values.
      out.emplace_back(16.6f * f + 0.1f, glm::vec3(f, -0.5f * f, 1e-3f * f), q);
    }
    return out;
  }();
  return v;
}

// The folder the bench writes in, removed when the process ends.
struct BenchDir {
  fs::path path;
  BenchDir() {
    // The process id keeps two runs at the same time out of each other's folder.
    path = fs::temp_directory_path() / ("ghost_bench_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~BenchDir() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, which inside a
    // destructor would end the process.
    fs::remove_all(path, ec);
  }
};

const fs::path& benchDir() {
  // Created at the first call, so a run filtered to the memory benchmarks makes no folder.
  static const BenchDir dir;
  return dir.path;
}

void BM_GhostWriteMemory(benchmark::State& state) {
  // Lives outside the loop, so storage grown in one iteration is there for the next. ourRound
  // instead starts each round with an empty vector and pays for the growth.
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    game::writeGhostList(std::span<const game::GhostShot>(frames()), bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_GhostReadMemory(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  // Encoded once before the loop, so only reading is timed.
  game::writeGhostList(std::span<const game::GhostShot>(frames()), bytes);
  std::vector<game::GhostShot> out;
  for (auto _ : state) {
    sl::nrbf::ReadError error;
    if (!game::readGhostList(bytes, out, error)) state.SkipWithError(error.reason.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_GhostWriteFile(benchmark::State& state) {
  sl::log::setQuiet(true);
  const fs::path file = game::ghostBodyFile(benchDir(), "G", 12);
  for (auto _ : state) {
    if (!game::saveGhostFile(file, frames())) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}

void BM_GhostReadFile(benchmark::State& state) {
  sl::log::setQuiet(true);
  const fs::path file = game::ghostBodyFile(benchDir(), "G", 12);
  // Writes its own input, so this benchmark also works when a filter runs it alone.
  game::saveGhostFile(file, frames());
  std::vector<game::GhostShot> out;
  for (auto _ : state) {
    if (!game::loadGhostFile(file, out)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(out.data());
  }
}

// The set a finished run stores: body and four wheels of a one-minute run,
// each written, synced and renamed as one set.
void BM_GhostWriteSet(benchmark::State& state) {
  sl::log::setQuiet(true);
  // 3600 frames at 16.6 ms each are 59.76 s, the one-minute run.
  constexpr size_t kRun = 3600;
  const auto body = std::span<const game::GhostShot>(frames()).first(kRun);
  std::vector<game::GhostShot1> wheel;
  for (const game::GhostShot& s : body) wheel.emplace_back(s.timeMark, s.posMark(), s.rotMark());
  const fs::path manifest = game::ghostSetManifest(benchDir(), "G", 7);
  // Slot 0 is the body and slots 1 to 4 are the wheels; the wheel number is both the index and
  // part of the file name.
  std::vector<game::GhostSetFile> files(5);
  files[0].path = game::ghostBodyFile(benchDir(), "G", 7);
  // All five lists are encoded before the loop, so the loop times storing the set and not the
  // encoding.
  game::writeGhostList(body, files[0].bytes);
  for (int w = 1; w < 5; ++w) {
    files[w].path = game::ghostWheelFile(benchDir(), "G", std::to_string(w), 7);
    game::writeGhostList(std::span<const game::GhostShot1>(wheel), files[w].bytes);
  }
  for (auto _ : state) {
    if (!game::writeGhostSet(manifest, files)) state.SkipWithError("set not written");
  }
}

// Recording one frame into a reserved buffer: no allocation, a few ns.
void BM_GhostRecordFrame(benchmark::State& state) {
  game::RecordingBuffer<game::GhostShot> buffer(kFrames);
  const glm::quat q = glm::identity<glm::quat>();
  float t = 0;
  for (auto _ : state) {
    // Emptied when full, once in 100,000 iterations, so a record never goes past the reserved
    // capacity however many iterations the library picks.
    if (buffer.size() == kFrames) buffer.clear();
    t += 16.6f;
    buffer.record(t, glm::vec3(t, 0, 0), q);
  }
  state.counters["capacity"] = static_cast<double>(buffer.capacity());
}

// Walks PATH from left to right and returns the first entry that holds an executable of this name,
// or nothing when PATH is unset or has no match.
std::optional<fs::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry, as in "/usr/bin::/bin", means the current directory.
    fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// Single quotes keep spaces and dollar signs in a path literal in the shell that popen starts.
std::string quoted(const fs::path& p) {
  std::string s(1, '\'');
  s += p.string();
  s += '\'';
  return s;
}

std::string run(const std::string& command, int& status) {
  std::string out;
  // Standard error is merged into the output, so the caller can show the compiler's messages when
  // it fails.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // This is a wait status, not the bare exit code: an exit code of 1 arrives as 256 on Linux.
  // Callers should only compare it with 0.
  status = ::pclose(pipe);
  return out;
}

double field(const std::string& line, const std::string& name) {
  // The leading space stops "serialize_ms" from matching inside "deserialize_ms" or
  // "file_serialize_ms". The 2 added below skips that space and the equals sign; atof then reads
  // up to the first character that is not part of a number. A missing field gives 0.
  size_t at = line.find(" " + name + "=");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

// The C# program in bench mode: one round per request, answered on a line.
class MonoRounds {
 public:
  // Pipe `in` carries requests to the child's standard input and `out` brings its answers back.
  // When a pipe or the spawn fails, ok_ stays false and round() returns an empty line.
  MonoRounds(const fs::path& mono, const fs::path& exe, int frames, const fs::path& dir) {
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The child must not keep the write end of its own input, or it would never see end of input
    // when the parent closes its side.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // Named strings, because argv needs writable pointers that stay valid until posix_spawn
    // returns.
    std::string m = mono.string(), e = exe.string(), b = "bench", n = std::to_string(frames), d = dir.string();
    char* argv[] = {m.data(), e.data(), b.data(), n.data(), d.data(), nullptr};
    // posix_spawn does not search PATH, so the full path found by onPath is needed. It reports
    // failure through its return value, which is 0 on success.
    ok_ = posix_spawn(&pid_, m.c_str(), &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // From here the streams own the descriptors, and fclose in the destructor closes them.
    toChild_ = ::fdopen(in[1], "w");
    fromChild_ = ::fdopen(out[0], "r");
    ok_ = ok_ && toChild_ && fromChild_;
  }
  ~MonoRounds() {
    if (toChild_) std::fclose(toChild_);  // end of input ends the program
    if (fromChild_) std::fclose(fromChild_);
    // Must come after the input is closed: the child runs until then, and waiting first would
    // hang. The id is still -1 when nothing was spawned.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // One round's line, or "" when the program is gone.
  std::string round() {
    if (!ok_) return {};
    std::fputs("round\n", toChild_);
    // A stream on a pipe is fully buffered; without the flush the request would stay here while
    // fgets waits for an answer.
    std::fflush(toChild_);
    char buf[512];
    if (!std::fgets(buf, sizeof buf, fromChild_)) return {};
    return buf;
  }

 private:
  bool ok_ = false;
  pid_t pid_ = -1;
  FILE* toChild_ = nullptr;
  FILE* fromChild_ = nullptr;
};

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One round of ours: the same four operations Mono's round does.
struct Round {
  double write = 0, read = 0, fileWrite = 0, fileRead = 0;
};

// Both vectors start empty, so the in-memory figures include growing them. The four timings are
// taken one after another, and the file read loads what the file write has just saved.
Round ourRound(size_t& bytesOut) {
  Round r;
  std::vector<uint8_t> bytes;
  auto t0 = std::chrono::steady_clock::now();
  game::writeGhostList(std::span<const game::GhostShot>(frames()), bytes);
  r.write = msSince(t0);
  bytesOut = bytes.size();
  std::vector<game::GhostShot> back;
  sl::nrbf::ReadError error;
  t0 = std::chrono::steady_clock::now();
  game::readGhostList(bytes, back, error);
  r.read = msSince(t0);
  const fs::path file = game::ghostBodyFile(benchDir(), "G", 12);
  t0 = std::chrono::steady_clock::now();
  game::saveGhostFile(file, frames());
  r.fileWrite = msSince(t0);
  t0 = std::chrono::steady_clock::now();
  game::loadGhostFile(file, back);
  r.fileRead = msSince(t0);
  return r;
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5. An
// empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Ours and Mono's rounds alternate after one warm-up pair (Mono's JIT); the
// row reports the medians of each side and of the per-pair ratios.
void BM_MonoBinaryFormatter(benchmark::State& state) {
  sl::log::setQuiet(true);
  auto mcs = onPath("mcs");
  auto mono = onPath("mono");
  if (!mcs || !mono) {
    state.SkipWithError("mcs and mono are not on PATH");
    for (auto _ : state) {
    }
    return;
  }
  // Two steps up from this source file is the project's root. The path is fixed at compile time,
  // so the source tree must still be there when the benchmark runs.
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
  // An odd count makes each median a measured value, not an average of two.
  constexpr int kPairs = 7;
  std::vector<double> ratio[4], oursMs[4], monoMs[4];
  size_t ourBytes = 0;
  double monoBytes = 0;
  std::string failure;
  for (auto _ : state) {
    // One Mono process serves all the pairs, so code compiled in the warm-up round stays compiled
    // for the timed ones.
    MonoRounds monoRounds(*mono, exe, kFrames, benchDir());
    // Starts at -1 for the warm-up, so eight rounds run and pairs 0 to 6 are recorded.
    for (int pair = -1; pair < kPairs && failure.empty(); ++pair) {
      const Round a = ourRound(ourBytes);
      const std::string line = monoRounds.round();
      // Also catches the empty line that round() returns when the program is gone.
      if (line.find("mono frames=") == std::string::npos) {
        failure = "mono failed: " + line;
        break;
      }
      if (pair < 0) continue;  // warm-up
      // Write, read, file write, file read: mono4 and kNames must keep this order, since index k
      // joins them.
      const double ours4[4] = {a.write, a.read, a.fileWrite, a.fileRead};
      const double mono4[4] = {field(line, "serialize_ms"), field(line, "deserialize_ms"),
                               field(line, "file_serialize_ms"), field(line, "file_deserialize_ms")};
      monoBytes = field(line, "bytes");
      for (int k = 0; k < 4; ++k) {
        oursMs[k].push_back(ours4[k]);
        monoMs[k].push_back(mono4[k]);
        // Above 1 means ours is faster: 40 ms against 2 ms gives 20. The test avoids dividing by
        // zero.
        ratio[k].push_back(ours4[k] > 0 ? mono4[k] / ours4[k] : 0);
      }
    }
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  static const char* kNames[4] = {"write", "read", "file_write", "file_read"};
  state.counters["pairs"] = kPairs;
  state.counters["mono_bytes"] = monoBytes;
  state.counters["our_bytes"] = static_cast<double>(ourBytes);
  for (int k = 0; k < 4; ++k) {
    const std::string name = kNames[k];
    state.counters["our_" + name + "_ms"] = median(oursMs[k]);
    state.counters["mono_" + name + "_ms"] = median(monoMs[k]);
    state.counters[name + "_x"] = median(ratio[k]);
  }
  // Dereferencing these needs a filled list; past the failure check above, each list holds seven
  // entries.
  auto [rmin, rmax] = std::minmax_element(ratio[0].begin(), ratio[0].end());
  std::printf("%d pairs, ours then Mono's; medians: ours write %.2f ms read %.2f ms file write %.2f ms file read %.2f ms; "
              "Mono write %.2f ms read %.2f ms file write %.2f ms file read %.2f ms\n",
              kPairs, median(oursMs[0]), median(oursMs[1]), median(oursMs[2]), median(oursMs[3]), median(monoMs[0]),
              median(monoMs[1]), median(monoMs[2]), median(monoMs[3]));
  std::printf("median ratio mono/ours: write %.0fx (pairs %.0fx to %.0fx) read %.0fx file write %.1fx file read %.0fx\n",
              median(ratio[0]), *rmin, *rmax, median(ratio[1]), median(ratio[2]), median(ratio[3]));
}

BENCHMARK(BM_GhostWriteMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostWriteSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostRecordFrame);
// One iteration is fixed because the body repeats its own rounds; the results are in the counters,
// not in the library's time column, which also covers the warm-up and starting Mono.
BENCHMARK(BM_MonoBinaryFormatter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
