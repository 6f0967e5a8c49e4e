#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_set.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game binary, killed without warning again and again while the
// autopilot plays: during play, at the finish while the ghost set and the
// result are written, during commits and checkpoints. After each kill the
// next start must find a store that opens as it is, complete ghost sets,
// and no earned cash or unlocked level going backwards.
//
// STUNTLINE_CRASH_KILLS sets how many kills (a longer run for a report).
class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = fs::read_symlink("/proc/self/exe").parent_path() / "stuntline";
    char tmpl[] = "/tmp/stuntline-crash-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts a run of `level`; returns its pid.
  pid_t start(int level, const char* setup = "") {
    const std::string script = (dir_ / "run.txt").string();
    std::ofstream(script, std::ios::trunc) << setup << "set int Level " << level << "\n"
                                           << "autopilot on\n"
                                           << "until active LevelComplete 600\n"
                                           << "wait 6\n";
    pid_t pid = fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(exe_.c_str(), "stuntline", "--headless", "--scene", "GamePlay", "--data-dir", dir_.c_str(), "--script",
            script.c_str(), nullptr);
      _exit(127);
    }
    return pid;
  }
  // Waits for the run; true when it ended by itself with success.
  static bool finished(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  struct Progress {
    int earning = 0, unlocked = 0;
  };
  // What a restart finds; fails the test on anything broken.
  Progress check(const std::string& when) {
    SCOPED_TRACE(when);
    Progress p;
    sl::log::setQuiet(true);
    sl::LogCapture log;
    {
      sl::PrefStore store;
      sl::PrefStore::OpenResult r = store.open((dir_ / "prefs.sqlite").string());
      EXPECT_TRUE(r) << r.error;
      EXPECT_TRUE(r.movedAsideTo.empty()) << "the store was taken for damaged";
      EXPECT_FALSE(r.cannotWrite);
      p.earning = store.getInt("Earning");
      p.unlocked = store.getInt("UnlockedLevel");
    }
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (!name.ends_with(".set")) continue;
      EXPECT_EQ(game::checkGhostSet(e.path()), game::GhostSetState::Complete) << name;
      std::vector<game::GhostShot> body;
      const fs::path bodyFile = e.path().parent_path() / name.substr(0, name.size() - 4);
      EXPECT_TRUE(game::loadGhostFile(bodyFile, body)) << bodyFile;
    }
    sl::log::setQuiet(false);
    return p;
  }

  fs::path exe_, dir_;
};

TEST_F(CrashTest, KilledAtRandomMomentsNothingEarnedGoesBackwards) {
  if (!fs::exists(exe_)) GTEST_SKIP() << "no game binary beside the tests";
  const char* env = std::getenv("STUNTLINE_CRASH_KILLS");
  const int kills = env ? std::max(1, std::atoi(env)) : 24;
  std::mt19937 rng(env ? std::random_device{}() : 16u);

  // One whole run first: how long a level takes here, and a ghost set.
  const auto t0 = Clock::now();
  ASSERT_TRUE(finished(start(1, "set int UnlockedLevel 1\n"))) << "the autopilot did not finish level 1";
  const double levelSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  Progress last = check("after the first run");
  ASSERT_GT(last.earning, 0);
  ASSERT_GE(last.unlocked, 2);

  int completed = 0;
  for (int k = 0; k < kills; ++k) {
    const int level = 1 + k % 2;
    // Half the kills aim at the last part of the run: the finish, the
    // ghost save, the result and its checkpoint.
    const double from = k % 2 ? levelSeconds * 0.6 : 0.05;
    const double at = std::uniform_real_distribution<double>(from, levelSeconds * 1.05)(rng);
    pid_t pid = start(level);
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    ::kill(pid, SIGKILL);
    completed += finished(pid) ? 1 : 0;
    const Progress now = check("kill " + std::to_string(k) + " at " + std::to_string(at) + " s");
    EXPECT_GE(now.earning, last.earning) << "kill " << k;
    EXPECT_GE(now.unlocked, last.unlocked) << "kill " << k;
    last = now;
    if (HasFailure()) break;
  }
  std::printf("[ crash ] %d kills, %d runs finished first, level %.1f s, cash %d\n", kills, completed, levelSeconds,
              last.earning);
}

}  // namespace
