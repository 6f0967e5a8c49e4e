#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "store/store_test_dir.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// A player's folder as a kill during play leaves it: progress up to the
// last checkpoint in the file (and its backup), the level since then only
// in the write-ahead log.
void playThenKill(const std::string& path) {
  {
    PrefStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Earning", 100);
    store.setInt("UnlockedLevel", 2);
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    log::setQuiet(true);
    PrefStore store;
    if (!store.open(path)) _exit(3);
    store.setInt("Earning", 250);
    store.setInt("UnlockedLevel", 3);
    if (!store.commitFrame()) _exit(4);
    _exit(0);  // no close, no checkpoint: as a kill
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(fs::file_size(path + "-wal"), 32u);
}

void garble(const std::string& file, size_t from, size_t count) {
  std::string bytes = StoreTestDir::read(file);
  std::mt19937 rng(16);
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(rng());
  StoreTestDir::write(file, bytes);
}

TEST(PrefStoreDamage, EachDamageIsRecoveredAsFarAsItLeftAnythingToRecover) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    int earning;           // what the player has after the start
    const char* logLine;   // the recovery says so
  };
  const Case cases[] = {
      // The log goes aside with its file, and comes back on the backup.
      {"first bytes of the file garbled", [](const std::string& p) { garble(p, 0, 100); }, 250,
       "and the changes made since"},
      {"file cut inside its header page", [](const std::string& p) { fs::resize_file(p, 1000); }, 250,
       "and the changes made since"},
      {"file emptied", [](const std::string& p) { fs::resize_file(p, 0); }, 250, "and the changes made since"},
      // A log from before the backup would mix two states of the file.
      {"file garbled, backup older than the log", [](const std::string& p) {
         garble(p, 0, 100);
         StoreTestDir::write(PrefStore::backupPath(p), StoreTestDir::read(p + ".older"));
       }, 60, "(changes made since then are lost)"},
      {"file and backup garbled", [](const std::string& p) {
         garble(p, 0, 100);
         garble(PrefStore::backupPath(p), 0, 100);
       }, 0, "the backup is unreadable too"},
      // What a damaged log held is gone; the loss is logged, the file stays.
      {"log cut inside its first frame", [](const std::string& p) { fs::resize_file(p + "-wal", 100); }, 100,
       "could be used"},
      {"log header garbled", [](const std::string& p) { garble(p + "-wal", 0, 32); }, 100, "could be used"},
      {"log frames garbled", [](const std::string& p) { garble(p + "-wal", 200, 64); }, 100, "could be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTestDir dir;
    const std::string path = dir.path();
    {
      // An older state of the file, for the case that needs one.
      PrefStore store;
      ASSERT_TRUE(store.open(path));
      store.setInt("Earning", 60);
    }
    StoreTestDir::write(path + ".older", StoreTestDir::read(PrefStore::backupPath(path)));
    playThenKill(path);
    const std::string wal = StoreTestDir::read(path + "-wal");
    c.damage(path);

    LogCapture log;
    PrefStore store;
    PrefStore::OpenResult result = store.open(path);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(store.getInt("Earning"), c.earning);
    EXPECT_TRUE(log.contains(c.logLine)) << (log.lines().empty() ? "no log" : log.lines().back().text);
    if (!result.movedAsideTo.empty()) {
      // The whole set went aside, the log too, byte for byte.
      EXPECT_EQ(StoreTestDir::read(result.movedAsideTo + "-wal"), wal);
    }
    // Whatever was recovered is in the file for good.
    store.setInt("Vehicle", 2);
    store.close();
    PrefStore again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(again.getInt("Earning"), c.earning);
    EXPECT_EQ(again.getInt("Vehicle"), 2);
  }
}

// Runs body in a child process as a user the folder's permissions bind
// (root is not bound by them); the child owns the folder. Returns what the
// body reported, empty for success.
std::string asPlainUser(const std::string& dir, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (lchown(e.path().c_str(), 65534, 65534) != 0) _exit(5);
      }
      if (chown(dir.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(6);
    }
    log::setQuiet(true);
    const std::string out = body();
    if (write(fds[1], out.data(), out.size()) < 0) _exit(7);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed with status " + std::to_string(status);
  return out;
}

TEST(PrefStoreDamage, AReadOnlyFolderShowsTheProgressAndSavesOnceItCan) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "after a kill" : "after a clean exit");
    StoreTestDir dir;
    const std::string path = dir.path();
    if (killed) {
      playThenKill(path);
    } else {
      PrefStore store;
      ASSERT_TRUE(store.open(path));
      store.setInt("Earning", 250);
    }
    const std::string report = asPlainUser(dir.dir(), [&]() -> std::string {
      if (chmod(dir.dir().c_str(), 0555) != 0) return "chmod";
      PrefStore store;
      PrefStore::OpenResult r = store.open(path);
      if (!r) return "not open: " + r.error;
      // After a kill the log and its shared memory are there to write into,
      // so only a clean exit leaves a store that cannot be written.
      if (!killed && !r.cannotWrite) return "writable in a read-only folder?";
      const int shown = store.getInt("Earning");
      if (shown != 250) return "shows " + std::to_string(shown);
      if (!r.cannotWrite) return {};
      store.setInt("Earning", shown + 5);
      if (store.commitFrame()) return "a commit into a read-only folder succeeded";
      if (store.getInt("Earning") != shown + 5) return "the write did not stay in memory";
      if (chmod(dir.dir().c_str(), 0755) != 0) return "chmod back";
      for (int i = 0; i < 400 && !store.canWrite(); ++i) store.commitFrame();
      if (!store.canWrite()) return "never wrote again";
      store.close();
      PrefStore again;
      if (!again.open(path)) return "cannot reopen";
      if (again.getInt("Earning") != shown + 5) return "saved " + std::to_string(again.getInt("Earning"));
      if (killed && again.getInt("UnlockedLevel") != 3) return "the log's progress was lost";
      return {};
    });
    EXPECT_EQ(report, "");
  }
}

}  // namespace
}  // namespace sl
