#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_system.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// The game binary beside the test binary, run with the arguments; returns
// its exit code and what it wrote.
int runGame(const std::string& args, std::string& output) {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "stuntline";
  if (!fs::exists(exe)) return -1;
  // GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
  // a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  const std::string command = "'" + exe.string() + "' " + args + " 2>&1";
#pragma GCC diagnostic pop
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

// The player's folder and files are theirs alone; the logs never fill it.
TEST(DataFolder, AMadeFolderIsPrivateAndItsLogsAreKeptToASize) {
  char tmpl[] = "/tmp/stuntline-folder-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = fs::path(tmpl) / "stuntline";
  // A log from long play, past its size.
  fs::create_directories(dir);
  std::ofstream(dir / "stuntline.log") << std::string(sl::log::kFileLimit + 10, 'x');
  const fs::path fresh = fs::path(tmpl) / "fresh";
  {
    app::GameHost::Options o;
    o.dataDir = fresh;
    app::GameHost host(o);
    host.stepFrames(2);
  }
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(fresh / "prefs.sqlite").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  {
    app::GameHost::Options o;
    o.dataDir = dir;
    app::GameHost host(o);
    host.stepFrames(2);
  }
  EXPECT_EQ(fs::file_size(dir / "stuntline.log.1"), sl::log::kFileLimit + 10);
  EXPECT_LT(fs::file_size(dir / "stuntline.log"), 64u * 1024);
  // While running, too.
  sl::log::setQuiet(true);
  sl::log::setFile((dir / "running.log").string());
  const std::string line(1000, 'y');
  for (size_t i = 0; i < sl::log::kFileLimit / 1000 + 300; ++i) sl::log::write(sl::LogLevel::Info, line);
  sl::log::setFile("");
  sl::log::setQuiet(false);
  EXPECT_TRUE(fs::exists(dir / "running.log.1"));
  EXPECT_LT(fs::file_size(dir / "running.log"), sl::log::kFileLimit);
  fs::remove_all(tmpl);
}

// A stop asked by a signal ends even a long wait, saves what the script
// stored and exits with 128 + the signal.
TEST(Signals, StopARunCleanlyEvenWhileAScriptWaits) {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "stuntline";
  if (!fs::exists(exe)) GTEST_SKIP() << "no game binary beside the tests";
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    char tmpl[] = "/tmp/stuntline-signal-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string script = std::string(tmpl) + "/run.txt";
    std::ofstream(script) << "set int Earning 4321\nframes 2\ndump scene\nwait 86400\n";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(exe.c_str(), "stuntline", "--headless", "--data-dir", tmpl, "--script", script.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string seen;
    char buf[256];
    for (ssize_t n; seen.find("\"scene\"") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0;) {
      seen.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(seen.find("\"scene\""), std::string::npos) << seen;
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    sl::PrefStore store;
    ASSERT_TRUE(store.open(std::string(tmpl) + "/prefs.sqlite", sl::PrefStore::Access::ReadOnly));
    EXPECT_EQ(store.getInt("Earning"), 4321);
    store.close();
    fs::remove_all(tmpl);
  }
}

}  // namespace
