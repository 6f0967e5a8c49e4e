#include "game/ghost/ghost_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "app/ghost_share.h"
#include "engine/core/log.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const kWheels[] = {"FL", "FR", "RL", "RR"};

Bytes readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Puts a right whole-file checksum back on bytes changed by hand, so the
// reader gets past it to the field under test.
void resum(Bytes& b) {
  if (b.size() < 8) return;
  const uint64_t h = fnv1a(b.data(), b.size() - 8);
  for (int i = 0; i < 8; ++i) b[b.size() - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
}

class GhostArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-archive-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sl::log::setQuiet(true);
  }
  void TearDown() override {
    sl::log::setQuiet(false);
    fs::remove_all(dir_);
  }

  // The player's own ghost of a level: a body and four wheels, as the game
  // writes them.
  void ownGhost(const fs::path& folder, const std::string& ghostName, int level, int frames) {
    std::vector<GhostSetFile> files;
    std::vector<GhostShot> body;
    for (int k = 0; k < frames; ++k) {
      body.emplace_back(16.5f * k, glm::vec3(0.5f * k, 1.0f, 2.0f * k), glm::quat(1, 0, 0.01f * k, 0));
    }
    files.push_back({ghostBodyFile(folder, ghostName, level), {}});
    writeGhostList(body, files.back().bytes);
    for (const char* w : kWheels) {
      std::vector<GhostShot1> wheel;
      for (int k = 0; k < frames; ++k) wheel.emplace_back(16.5f * k, glm::vec3(k, 0.4f, -k), glm::quat(0, 1, 0, 0));
      files.push_back({ghostWheelFile(folder, ghostName, w, level), {}});
      writeGhostList(wheel, files.back().bytes);
    }
    ASSERT_TRUE(writeGhostSet(ghostSetManifest(folder, ghostName, level), files));
  }

  Bytes exported(int level = 3, int frames = 30) {
    ownGhost(dir_, "GhostBuggy", level, frames);
    GhostArchive a;
    std::string why;
    EXPECT_TRUE(exportGhostArchive(dir_, level, "Buggy", "Ann", a, why)) << why;
    Bytes b;
    writeGhostArchive(a, b);
    return b;
  }

  // Every file under the folder with its bytes.
  std::map<std::string, Bytes> snapshot(const fs::path& folder) const {
    std::map<std::string, Bytes> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = readAll(e.path());
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(GhostArchiveTest, ExportImportKeepsEveryFileByteForByteAndLeavesTheOwnGhostAlone) {
  const Bytes bytes = exported(3, 30);
  // Another player's folder with an own ghost of the same level and vehicle.
  const fs::path other = dir_ / "other";
  fs::create_directory(other);
  ownGhost(other, "GhostBuggy", 3, 7);
  const auto before = snapshot(other);

  const fs::path file = dir_ / "shared.ghost";
  writeAll(file, bytes);
  std::ostringstream out, err;
  ASSERT_EQ(app::importGhost(other.string(), file.string(), out, err), app::kShareOk) << err.str();
  EXPECT_NE(out.str().find("rival of level 3"), std::string::npos) << out.str();

  // The own ghost is exactly as it was; the rival's files are the archive's.
  for (const auto& [name, b] : before) {
    if (name.rfind("rivals/", 0) == 0 || name == "stuntline.lock") continue;
    EXPECT_EQ(readAll(other / name), b) << name;
  }
  EXPECT_EQ(readAll(other / "rivals" / "Rival3"), readAll(ghostBodyFile(dir_, "GhostBuggy", 3)));
  for (const char* w : kWheels) {
    EXPECT_EQ(readAll(ghostWheelFile(rivalFolder(other), kRivalGhostName, w, 3)),
              readAll(ghostWheelFile(dir_, "GhostBuggy", w, 3)))
        << w;
  }
  RivalInfo info;
  ASSERT_TRUE(loadRivalInfo(other, 3, info));
  EXPECT_EQ(info.vehicle, "Buggy");
  EXPECT_EQ(info.name, "Ann");
  EXPECT_FLOAT_EQ(info.seconds, 29 * 16.5f / 1000.0f);

  // A second import replaces the rival of that level as a whole.
  GhostArchive again;
  std::string why;
  ASSERT_TRUE(readGhostArchive(bytes, again, why)) << why;
  again.playerName = "Bea";
  ASSERT_TRUE(installRivalGhost(other, again, why)) << why;
  ASSERT_TRUE(loadRivalInfo(other, 3, info));
  EXPECT_EQ(info.name, "Bea");
}

TEST_F(GhostArchiveTest, CommandLineExportsWhatImportReads) {
  ownGhost(dir_, "GhostMuscle", 12, 5);
  const fs::path file = dir_ / "out.ghost";
  std::ostringstream out, err;
  // By garage index and by name in any case.
  ASSERT_EQ(app::exportGhost(dir_.string(), "12", "1", file.string(), out, err), app::kShareOk) << err.str();
  ASSERT_EQ(app::exportGhost(dir_.string(), "12", "musclecar", file.string(), out, err), app::kShareOk) << err.str();
  GhostArchive a;
  std::string why;
  ASSERT_TRUE(readGhostArchive(readAll(file), a, why)) << why;
  EXPECT_EQ(a.level, 12);
  EXPECT_EQ(a.vehicle, "MuscleCar");
  EXPECT_EQ(a.names[2], "GhostMuscleTyreFR12");

  struct Case {
    std::string level, vehicle;
    int code;
  } cases[] = {{"0", "0", app::kShareBadArguments},     {"31", "0", app::kShareBadArguments},
               {"x", "0", app::kShareBadArguments},     {"12", "Tank", app::kShareBadArguments},
               {"12", "99", app::kShareBadArguments},   {"11", "1", app::kShareRefused}};  // no ghost there
  for (const Case& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(app::exportGhost(dir_.string(), c.level, c.vehicle, (dir_ / "x.ghost").string(), o, e), c.code)
        << c.level << " " << c.vehicle;
    EXPECT_FALSE(e.str().empty());
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.ghost"));
}

// Damaged and hostile archives, each refused with its reason and nothing
// installed.
TEST_F(GhostArchiveTest, RefusesDamagedAndHostileArchives) {
  const Bytes good = exported(3, 12);
  GhostArchive base;
  std::string why;
  ASSERT_TRUE(readGhostArchive(good, base, why)) << why;
  const size_t headerEnd = 8 + 2 + 2 + 1 + base.vehicle.size() + 4 + 1 + base.playerName.size() + 1;
  const size_t firstSize = headerEnd + 1 + base.names[0].size();  // offset of file 1's size

  auto rewritten = [&](auto change) {
    GhostArchive a = base;
    change(a);
    Bytes b;
    writeGhostArchive(a, b);
    return b;
  };
  auto patched = [&](size_t at, std::initializer_list<uint8_t> v, bool fixSum = true) {
    Bytes b = good;
    std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
    if (fixSum) resum(b);
    return b;
  };
  Bytes notAGhost = rewritten([](GhostArchive& a) { a.files[1] = {1, 2, 3}; });
  Bytes shortWheel = rewritten([](GhostArchive& a) {
    std::vector<GhostShot1> w(3);
    writeGhostList(w, a.files[4]);
  });
  Bytes cut = good;
  cut.resize(good.size() / 2);
  Bytes trailing = good;
  trailing.insert(trailing.end() - 8, {0, 0});
  resum(trailing);

  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a shared ghost"},
      {"wrong magic", patched(0, {'X'}), "not a shared ghost"},
      {"bad checksum", patched(good.size() / 2, {0xee}, false), "checksum"},
      {"truncated", cut, "checksum"},
      {"truncated, checksum redone", [&] { Bytes b = cut; b.resize(b.size() + 8); resum(b); return b; }(), "ends first"},
      {"newer version", patched(8, {2, 0}), "version 2"},
      {"level 0", rewritten([](GhostArchive& a) { a.level = 0; }), "level 0"},
      {"level 31", rewritten([](GhostArchive& a) { a.level = 31; }), "level 31"},
      {"unknown vehicle", rewritten([](GhostArchive& a) { a.vehicle = "Tank"; }), "not one of this game's"},
      {"path in a name", rewritten([](GhostArchive& a) { a.names[0] = "../../.bashrc"; }), "which is a path"},
      {"absolute name", rewritten([](GhostArchive& a) { a.names[2] = "/etc/passwd"; }), "which is a path"},
      {"dot dot", rewritten([](GhostArchive& a) { a.names[3] = ".."; }), "which is a path"},
      {"another file's name", rewritten([](GhostArchive& a) { a.names[1] = "prefs.sqlite"; }), "expected GhostBuggyTyreFL3"},
      {"empty name", rewritten([](GhostArchive& a) { a.names[4].clear(); }), "which is a path"},
      {"four files", patched(headerEnd - 1, {4}), "holds 4 files"},
      {"size past the end", patched(firstSize, {0xff, 0xff, 0x00, 0x00}), "ends first"},
      {"size over the cap", patched(firstSize, {0xff, 0xff, 0xff, 0x7f}), "above the ghost file cap"},
      {"inner checksum", patched(firstSize + 4, {0x00}), "damaged"},
      {"trailing bytes", trailing, "after its last file"},
      {"not a ghost list", notAGhost, "no ghost recording"},
      {"wheel of another run", shortWheel, "different lengths"},
  };
  const fs::path target = dir_ / "player";
  fs::create_directory(target);
  for (const Case& c : cases) {
    GhostArchive a;
    std::string reason;
    EXPECT_FALSE(readGhostArchive(c.bytes, a, reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;

    const fs::path file = dir_ / "hostile.ghost";
    writeAll(file, c.bytes);
    std::ostringstream out, err;
    EXPECT_EQ(app::importGhost(target.string(), file.string(), out, err), app::kShareRefused) << c.what;
    EXPECT_NE(err.str().find("nothing was installed"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(rivalFolder(target))) << c.what;
  }

  // Bigger than any ghost can be: refused unread.
  const fs::path huge = dir_ / "huge.ghost";
  { std::ofstream(huge, std::ios::binary).put('S'); }
  fs::resize_file(huge, GhostArchive::kCap + 1);
  std::ostringstream out, err;
  EXPECT_EQ(app::importGhost(target.string(), huge.string(), out, err), app::kShareRefused);
  EXPECT_NE(err.str().find("exceeds the cap"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(rivalFolder(target)));
}

TEST(ShownName, KeepsPrintableTextOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ann", "Ann"},
      {"  Ann  ", "Ann"},
      {"Ann\x1b[31mRed", "Ann[31mRed"},
      {"two\nlines\r\t", "twolines"},
      {"bad\xff\xfeutf", "badutf"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xc2\x85next", "next"},                  // C1 control
      {"\xc0\xaf", ""},                         // overlong '/'
      {std::string(40, 'x'), std::string(20, 'x')},
      {"\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96"
       "\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96",
       "\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96"
       "\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96"},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(cleanShownName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace game
