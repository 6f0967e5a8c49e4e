#include "game/ghost/ghost_set.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_saver.h"

namespace game {
namespace {

namespace fs = std::filesystem;

const char* const kWheels[] = {"FL", "FR", "RL", "RR"};

class GhostSet : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-ghostset-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    manifest_ = ghostSetManifest(dir_, "G", 3);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A body and four wheels; every frame's time mark carries the run's tag,
  // so a file tells which run it came from.
  std::vector<GhostSetFile> run(int tag, int frames) const {
    std::vector<GhostSetFile> files;
    std::vector<GhostShot> body;
    for (int k = 0; k < frames; ++k) body.emplace_back(static_cast<float>(tag), glm::vec3(k), glm::quat(1, 0, 0, 0));
    files.push_back({ghostBodyFile(dir_, "G", 3), {}});
    writeGhostList(body, files.back().bytes);
    for (const char* w : kWheels) {
      std::vector<GhostShot1> wheel;
      for (int k = 0; k < frames; ++k) wheel.emplace_back(static_cast<float>(tag), glm::vec3(k), glm::quat(1, 0, 0, 0));
      files.push_back({ghostWheelFile(dir_, "G", w, 3), {}});
      writeGhostList(wheel, files.back().bytes);
    }
    return files;
  }
  // The tag of every file of the set as read now; -1 for an unreadable one.
  std::vector<int> tags() const {
    std::vector<int> out;
    sl::log::setQuiet(true);
    std::vector<GhostShot> body;
    out.push_back(loadGhostFile(ghostBodyFile(dir_, "G", 3), body) && !body.empty() ? int(body[0].timeMark) : -1);
    for (const char* w : kWheels) {
      std::vector<GhostShot1> wheel;
      out.push_back(loadGhostFile(ghostWheelFile(dir_, "G", w, 3), wheel) && !wheel.empty() ? int(wheel[0].timeMark1)
                                                                                              : -1);
    }
    sl::log::setQuiet(false);
    return out;
  }
  size_t entries() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }

  fs::path dir_, manifest_;
};

TEST_F(GhostSet, ASetIsWrittenWholeAndReplacesTheOldOne) {
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::NoManifest);
  ASSERT_TRUE(writeGhostSet(manifest_, run(1, 50)));
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::Complete);
  EXPECT_EQ(tags(), std::vector<int>(5, 1));
  ASSERT_TRUE(writeGhostSet(manifest_, run(2, 10)));
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::Complete);
  EXPECT_EQ(tags(), std::vector<int>(5, 2));
  EXPECT_EQ(entries(), 6u);  // five files and the manifest, no temporaries
  EXPECT_EQ(fs::status(ghostBodyFile(dir_, "G", 3)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(GhostSet, AFileThatDoesNotMatchItsManifestSpoilsTheWholeSet) {
  ASSERT_TRUE(writeGhostSet(manifest_, run(1, 50)));
  const auto old = run(7, 40);
  // A wheel left from another run (what saving file by file left behind).
  std::ofstream(old[2].path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(old[2].bytes.data()), static_cast<std::streamsize>(old[2].bytes.size()));
  sl::LogCapture log;
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::Incomplete);
  EXPECT_TRUE(log.contains("is incomplete (GTyreFR3"));
  fs::remove(old[2].path);
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::Incomplete);
  // A damaged manifest falls back to reading the files one by one.
  std::ofstream(manifest_, std::ios::trunc) << "garbage";
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::NoManifest);
  EXPECT_TRUE(log.contains("unreadable"));
}

// Sets saved before the sums changed stay usable; each kind of manifest is
// checked with its own sum (FNV-1a 64 and CRC-32 of "a").
TEST_F(GhostSet, ManifestsOfBothKindsAreCheckedWithTheirOwnSum) {
  struct Case {
    const char* header;
    const char* sum;
    const char* contents;
    GhostSetState state;
  } cases[] = {
      {"stuntline ghost set 1", "af63dc4c8601ec8c", "a", GhostSetState::Complete},
      {"stuntline ghost set 1", "af63dc4c8601ec8c", "b", GhostSetState::Incomplete},
      {"stuntline ghost set 2", "e8b7be43", "a", GhostSetState::Complete},
      {"stuntline ghost set 2", "e8b7be43", "b", GhostSetState::Incomplete},
      {"stuntline ghost set 2", "af63dc4c8601ec8c", "a", GhostSetState::Incomplete},
      {"stuntline ghost set 9", "e8b7be43", "a", GhostSetState::NoManifest},
  };
  sl::log::setQuiet(true);
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own per case: the sums are remembered per file version.
    const std::string name = "f" + std::to_string(++n);
    std::ofstream(dir_ / name) << c.contents;
    std::ofstream(manifest_, std::ios::trunc) << c.header << "\n7\n1 " << c.sum << " " << name << "\n";
    EXPECT_EQ(checkGhostSet(manifest_), c.state) << c.header << " " << c.sum << " over \"" << c.contents << "\"";
  }
  sl::log::setQuiet(false);
}

TEST_F(GhostSet, APlantedLinkAtATemporaryNameIsNotFollowed) {
  ASSERT_TRUE(writeGhostSet(manifest_, run(1, 5)));
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "keep";
  // Whatever generation comes next, every likely temporary name is a link.
  for (const auto& f : run(0, 1)) {
    for (int gen = 0; gen < 64; ++gen) fs::create_symlink(victim, f.path.string() + ".new" + std::to_string(gen));
  }
  for (int gen = 0; gen < 64; ++gen) fs::create_symlink(victim, manifest_.string() + ".new" + std::to_string(gen));
  sl::log::setQuiet(true);
  ASSERT_TRUE(writeGhostSet(manifest_, run(2, 5)));
  const fs::path body = ghostBodyFile(dir_, "G", 3);
  ASSERT_TRUE(saveGhostFile(body, std::vector<GhostShot>(3)));
  sl::log::setQuiet(false);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  EXPECT_FALSE(fs::is_symlink(body));
}

TEST_F(GhostSet, TidyingFinishesACommittedSetAndDropsUncommittedTemporaries) {
  ASSERT_TRUE(writeGhostSet(manifest_, run(1, 20)));
  ASSERT_TRUE(writeGhostSet(manifest_, run(2, 30)));
  std::string magic, gen;
  {
    std::ifstream in(manifest_);
    std::getline(in, magic);
    std::getline(in, gen);
  }
  // As a crash after run 2's manifest went in, before three of its renames.
  const auto second = run(2, 30);
  const auto first = run(1, 20);
  for (size_t i = 2; i < first.size(); ++i) {
    fs::rename(second[i].path, second[i].path.string() + ".new" + gen);
    std::ofstream(first[i].path, std::ios::binary)
        .write(reinterpret_cast<const char*>(first[i].bytes.data()), static_cast<std::streamsize>(first[i].bytes.size()));
  }
  std::ofstream(dir_ / "Other7.new99") << "left by a crash before its manifest";
  std::ofstream(dir_ / "prefs.sqlite") << "not ours to touch";
  sl::LogCapture log;
  tidyGhostFolder(dir_);
  EXPECT_TRUE(log.contains("finished replacing it"));
  EXPECT_EQ(tags(), std::vector<int>(5, 2));
  EXPECT_FALSE(fs::exists(dir_ / "Other7.new99"));
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite"));
  EXPECT_EQ(entries(), 7u);
}

// A writer killed at any moment leaves the old set or the new one, whole.
TEST_F(GhostSet, AWriterKilledAtAnyMomentLeavesOneWholeSet) {
  std::mt19937 rng(16);
  std::vector<std::vector<GhostSetFile>> runs = {run(1, 3000), run(2, 1200)};
  ASSERT_TRUE(writeGhostSet(manifest_, runs[0]));
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      sl::log::setQuiet(true);
      for (int i = 1;; ++i) writeGhostSet(manifest_, runs[i % 2]);
    }
    ::usleep(std::uniform_int_distribution<int>(200, 20000)(rng));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    tidyGhostFolder(dir_);
    ASSERT_EQ(checkGhostSet(manifest_), GhostSetState::Complete);
    const std::vector<int> t = tags();
    EXPECT_TRUE(t == std::vector<int>(5, 1) || t == std::vector<int>(5, 2)) << t[0] << t[1] << t[2] << t[3] << t[4];
    EXPECT_EQ(entries(), 6u);
  }
}

// Sets queued on the saver are written off the main thread, in order, each
// whole; what waits on them is told on the main thread. Headless, that is at
// the end of the frame that queued them, so a run stays the same frame for
// frame.
TEST_F(GhostSet, TheSaverWritesInOrderAndTellsAtTheWaitingPoints) {
  sl::Engine e(sl::Engine::Options{true, dir_.string()});
  GhostSaver& saver = GhostSaver::of(e);
  std::vector<std::pair<int, bool>> told;
  for (int tag = 1; tag <= 3; ++tag) {
    saver.save(manifest_, run(tag, 10 + tag), [&told, tag](bool saved) { told.emplace_back(tag, saved); });
  }
  GhostSaver::finishAll(e);
  EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}}));
  EXPECT_EQ(checkGhostSet(manifest_), GhostSetState::Complete);
  EXPECT_EQ(tags(), std::vector<int>(5, 3));

  told.clear();
  saver.save(manifest_, run(4, 5), [&told](bool saved) { told.emplace_back(4, saved); });
  e.frame(1.0 / 60.0);
  EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{4, true}}));
  EXPECT_TRUE(saver.idle());

  // A set that cannot be written says so, and the stored one stays.
  told.clear();
  std::vector<GhostSetFile> astray = run(5, 5);
  astray[1].path = dir_ / "elsewhere" / "GTyreFL3";
  sl::LogCapture logs;
  saver.save(manifest_, std::move(astray), [&told](bool saved) { told.emplace_back(5, saved); });
  GhostSaver::finishAll(e);
  EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{5, false}}));
  EXPECT_TRUE(logs.contains("Cannot write ghost set"));
  EXPECT_EQ(tags(), std::vector<int>(5, 4));
}

}  // namespace
}  // namespace game
