#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "engine/store/store_system.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// The game binary beside the test binary, run with the arguments; returns
// its exit code and what it wrote.
int runGame(const std::string& args, std::string& output) {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "stuntline";
  if (!fs::exists(exe)) return -1;
  const std::string command = "'" + exe.string() + "' " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two games on one folder would each keep the store in memory and write it
// back key by key: one buys a car, the other writes the old balance back.
TEST_F(GameHarness, ASecondGameOnTheSameDataFolderIsRefused) {
  bootWithoutScene();
  sl::prefs().setInt("Earning", 500);
  frames(1);

  std::string out;
  const int code = runGame("--headless --frames 1 --data-dir '" + dataDir().string() + "'", out);
  if (code == -1) GTEST_SKIP() << "no game binary beside the tests";
  EXPECT_EQ(code, 3) << out;
  EXPECT_NE(out.find("already running with the data folder " + dataDir().string()), std::string::npos) << out;
  frames(1);
  EXPECT_EQ(sl::prefs().getInt("Earning"), 500);
  EXPECT_FALSE(fs::exists(dataDir() / "stuntline.log"));  // the second one wrote nothing, not even its log

  // Another folder is another game.
  char tmpl[] = "/tmp/stuntline-other-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  out.clear();
  EXPECT_EQ(runGame(std::string("--headless --frames 1 --data-dir ") + tmpl, out), 0) << out;
  fs::remove_all(tmpl);
}

TEST_F(GameHarness, ALeftLockFileLocksNothing) {
  // What a killed game leaves: the file, with no lock on it.
  std::ofstream(dataDir() / "stuntline.lock") << "";
  app::GameHost& host = bootWithoutScene();
  EXPECT_TRUE(host.folderInUse().empty());
  EXPECT_FALSE(sl::prefs().isInMemory());
}

}  // namespace
