// Our ghost files against an independent implementation of the format:
// Mono's BinaryFormatter, driven by ghost_interop.cs (compiled here).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Looks a program up the way a shell does: the first PATH entry holding an executable of that name
// wins, and nullopt means PATH is unset or has none.
std::optional<fs::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry, as in "/bin::/usr/bin", stands for the current directory.
    fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// Single quotes keep the shell from splitting or expanding the path; the path itself must hold no
// single quote.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a command, returns its exit status and fills `output` with stdout and stderr.
int run(const std::string& command, std::string& output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  // The pipe has been read to its end before this, so the child cannot block on a full pipe while
  // pclose waits for it.
  int status = ::pclose(pipe);
  // A command killed by a signal gives -1, the same as a failed popen, so neither can pass for
  // exit status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes the bits of the float, not its decimal value, so that comparing text compares exactly:
// 1.0f gives 3f800000, and -0.0f gives 80000000 where 0.0f gives 00000000.
std::string hexFloat(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", u);
  return buf;
}

template <class V>
std::string vec(const std::optional<V>& v) {
  return v ? hexFloat(v->x) + "," + hexFloat(v->y) + "," + hexFloat(v->z) : "-";
}
template <class Q>
std::string rot(const std::optional<Q>& q) {
  // The order is w, x, y, z and has to match the other side's .expect files.
  return q ? hexFloat(q->w) + "," + hexFloat(q->x) + "," + hexFloat(q->y) + "," + hexFloat(q->z) : "-";
}
// Hex bytes keep spaces and non-ASCII text from upsetting the columns: "drift" becomes
// s:6472696674. A missing string is "-", while an empty one is "s:", so the two stay apart.
std::string text(const std::optional<std::string>& s) {
  if (!s) return "-";
  std::string out = "s:";
  char buf[3];
  for (unsigned char c : *s) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// The .expect lines of ghost_interop.cs.
std::vector<std::string> describe(const std::vector<GhostShot>& shots) {
  // The heading carries the type name and the count, so a list of no shots still yields one line,
  // and a reader can tell from it which type to load.
  std::vector<std::string> lines{"GhostShot " + std::to_string(shots.size())};
  for (const auto& s : shots) {
    lines.push_back(hexFloat(s.timeMark) + " " + text(s.Type) + " " + vec(s._posMark) + " " + rot(s._rotMark));
  }
  return lines;
}
std::vector<std::string> describe(const std::vector<GhostShot1>& shots) {
  std::vector<std::string> lines{"GhostShot1 " + std::to_string(shots.size())};
  for (const auto& s : shots) {
    // This type is written without a text, so a fixed "-" holds the second column and both kinds
    // of shot have four.
    lines.push_back(hexFloat(s.timeMark1) + " - " + vec(s._posMark1) + " " + rot(s._rotMark1));
  }
  return lines;
}

void writeLines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const auto& l : lines) out << l << '\n';
}

std::vector<std::string> readLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Sets the members by name, which keeps the result independent of the argument order of glm's
// constructor.
glm::quat quat(float w, float x, float y, float z) {
  glm::quat q;
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

// Shots whose fields all differ in size and sign, so mixed-up fields are noticed: shot 2 has x =
// 0.2, y = -3 and z = 200000. The rotations are mostly not of unit length; the files must carry
// them unchanged.
std::vector<GhostShot> body(int n) {
  std::vector<GhostShot> v;
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i);
    v.emplace_back(16.6667f * f, glm::vec3(f * 0.1f, -3.0f, 1e5f * f), quat(0.9f, -0.1f * f, 0.2f, -0.3f));
  }
  return v;
}

std::vector<GhostShot1> wheel(int n) {
  std::vector<GhostShot1> v;
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i);
    v.emplace_back(f, glm::vec3(-f, f * f, 0.5f), quat(1.0f, 0.0f, f, -f));
  }
  return v;
}

// Compiles the C# helper anew for each test into a folder of its own and runs it through mono().
// Without the two Mono programs the tests are skipped, not failed.
class GhostInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto mcs = onPath("mcs");
    auto mono = onPath("mono");
    if (!mcs || !mono) GTEST_SKIP() << "mcs and mono are not on PATH; install mono-mcs and mono-runtime";
    mono_ = *mono;
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("ghost_interop_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The helper's source is looked up beside this file, so the source tree has to be present when
    // the test runs.
    fs::path source = fs::path(__FILE__).parent_path() / "ghost_interop.cs";
    ASSERT_TRUE(fs::exists(source)) << source;
    exe_ = dir_ / "ghost_interop.exe";
    std::string out;
    ASSERT_EQ(run(quote(*mcs) + " -nologo -out:" + quote(exe_) + " " + quote(source), out), 0) << out;
  }
  void TearDown() override {
    // A skipped SetUp leaves dir_ empty, and TearDown still runs then.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  int mono(const std::string& args, std::string& out) { return run(quote(mono_) + " " + quote(exe_) + " " + args, out); }

  fs::path mono_, dir_, exe_;
};

// Each ghost file is saved with a .expect file next to it that describes the shots in memory; the
// helper reads the folder and reports how many files agree.
TEST_F(GhostInterop, MonoReadsEveryValueOfOurFiles) {
  const fs::path ours = dir_ / "ours";
  fs::create_directories(ours);
  auto saveBody = [&](const fs::path& file, const std::vector<GhostShot>& shots) {
    ASSERT_TRUE(saveGhostFile(file, shots));
    writeLines(file.string() + ".expect", describe(shots));
  };
  auto saveWheel = [&](const fs::path& file, const std::vector<GhostShot1>& shots) {
    ASSERT_TRUE(saveGhostFile(file, shots));
    writeLines(file.string() + ".expect", describe(shots));
  };
  saveBody(ghostBodyFile(ours, "G", 12), body(300));
  saveWheel(ghostWheelFile(ours, "G", "FL", 12), wheel(300));
  // Lists of no shots and of one shot are the smallest the format has to carry.
  saveBody(ours / "body0", body(0));
  saveBody(ours / "body1", body(1));
  saveWheel(ours / "wheel0", wheel(0));
  saveWheel(ours / "wheel1", wheel(1));
  auto odd = body(4);
  // Floats that a conversion through decimal text or a flush to zero would spoil: negative zero,
  // the smallest denormal and the largest finite value.
  odd[0].timeMark = -0.0f;
  odd[1].timeMark = std::numeric_limits<float>::denorm_min();
  odd[2].timeMark = std::numeric_limits<float>::max();
  odd[1].Type = "drift";
  // Takes more bytes in UTF-8 than it has characters, so a length counted in characters would cut
  // it short.
  odd[2].Type = "ünïcode ✓";
  // Position and rotation both absent: they have to come back as missing, not as zeros.
  odd[3]._posMark.reset();
  odd[3]._rotMark.reset();
  saveBody(ours / "odd", odd);

  std::string out;
  EXPECT_EQ(mono("read " + quote(ours), out), 0) << out;
  // Two files under the G name, two bodies, two wheels and the odd one make seven; the count shows
  // that none was passed over.
  EXPECT_NE(out.find("read 7 ok, 0 failed"), std::string::npos) << out;
}

TEST_F(GhostInterop, WeReadEveryValueOfMonosFiles) {
  const fs::path theirs = dir_ / "theirs";
  std::string out;
  ASSERT_EQ(mono("write " + quote(theirs), out), 0) << out;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(theirs)) {
    if (entry.path().extension() != ".expect") continue;
    fs::path file = entry.path();
    // Dropping .expect gives the name of the ghost file it describes.
    file.replace_extension();
    SCOPED_TRACE(file.filename().string());
    auto expected = readLines(entry.path());
    ASSERT_FALSE(expected.empty());
    if (expected[0].starts_with("GhostShot1 ")) {
      std::vector<GhostShot1> shots;
      ASSERT_TRUE(loadGhostFile(file, shots));
      EXPECT_EQ(describe(shots), expected);
    } else {
      std::vector<GhostShot> shots;
      ASSERT_TRUE(loadGhostFile(file, shots));
      EXPECT_EQ(describe(shots), expected);
    }
    ++checked;
  }
  // Without the count, an empty folder would pass with nothing compared.
  EXPECT_EQ(checked, 11);
}

}  // namespace
}  // namespace game
