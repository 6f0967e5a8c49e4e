#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "store/store_test_dir.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

void sqliteFile(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A real store big enough to span many pages, closed cleanly.
void bigStore(const std::string& path) {
  PrefStore store;
  ASSERT_TRUE(store.open(path));
  for (int i = 0; i < 400; ++i) store.setString("Key" + std::to_string(i), std::string(200, 'a' + i % 26));
  ASSERT_TRUE(store.flush());
}

TEST(PrefStoreRecovery, UnreadableFilesAreMovedAsideAndTheGameStartsFresh) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"garbage", [](const std::string& p) {
         std::mt19937 rng(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(rng());
         StoreTestDir::write(p, bytes);
       }},
      {"text", [](const std::string& p) { StoreTestDir::write(p, "Earning=635\n"); }},
      {"empty file", [](const std::string& p) { StoreTestDir::write(p, ""); }},
      {"truncated header", [](const std::string& p) {
         bigStore(p);
         fs::resize_file(p, 60);
       }},
      {"truncated to half", [](const std::string& p) {
         bigStore(p);
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"another program's database", [](const std::string& p) {
         sqliteFile(p, "CREATE TABLE prefs(key TEXT, value TEXT); INSERT INTO prefs VALUES('Level', '3');");
       }},
      {"our mark but no table", [](const std::string& p) {
         sqliteFile(p, "PRAGMA application_id=1398033486; PRAGMA user_version=1; CREATE TABLE other(x);");
       }},
      {"a newer store version", [](const std::string& p) {
         bigStore(p);
         sqliteFile(p, "PRAGMA user_version=2;");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTestDir dir;
    std::string path = dir.path();
    c.make(path);
    // The damaged files made from a real store come with its backup; this
    // case is about starting fresh.
    fs::remove(PrefStore::backupPath(path));
    std::string original = StoreTestDir::read(path);

    LogCapture log;
    PrefStore store;
    PrefStore::OpenResult result = store.open(path);
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.created);
    EXPECT_TRUE(log.contains("is not a readable store")) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_TRUE(log.contains(result.movedAsideTo));
    EXPECT_TRUE(log.contains("starting fresh (no backup)"));
    EXPECT_EQ(store.size(), 0u);

    // Never deleted: the bytes are all there under the new name.
    ASSERT_FALSE(result.movedAsideTo.empty());
    EXPECT_NE(result.movedAsideTo.find("prefs.db.corrupt-"), std::string::npos);
    EXPECT_TRUE(StoreTestDir::read(result.movedAsideTo) == original);

    // The fresh store works and is kept.
    store.setInt("Level", 2);
    store.close();
    log.clear();
    PrefStore again;
    PrefStore::OpenResult second = again.open(path);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.created);
    EXPECT_TRUE(second.movedAsideTo.empty());
    EXPECT_EQ(again.getInt("Level"), 2);
  }
}

TEST(PrefStoreRecovery, ReadOnlyOpenReportsAndTouchesNothing) {
  StoreTestDir dir;
  StoreTestDir::write(dir.path(), "not a store");
  PrefStore store;
  PrefStore::OpenResult result = store.open(dir.path(), PrefStore::Access::ReadOnly);
  EXPECT_FALSE(result);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(StoreTestDir::read(dir.path()), "not a store");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir()), fs::directory_iterator()), 1);

  PrefStore missing;
  EXPECT_FALSE(missing.open(dir.path("none.db"), PrefStore::Access::ReadOnly));
  EXPECT_FALSE(fs::exists(dir.path("none.db")));
}

TEST(PrefStoreRecovery, ARowWithABadTypeIsSkippedAndTheRestKept) {
  StoreTestDir dir;
  {
    PrefStore store;
    ASSERT_TRUE(store.open(dir.path()));
    store.setInt("Earning", 635);
    store.setFloat("Broken", 1.0f);
  }
  sqliteFile(dir.path(), "UPDATE prefs SET value = 'text' WHERE key = 'Broken';");
  LogCapture log;
  PrefStore store;
  PrefStore::OpenResult result = store.open(dir.path());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result.movedAsideTo.empty());
  EXPECT_TRUE(log.contains("\"Broken\""));
  EXPECT_FALSE(store.hasKey("Broken"));
  EXPECT_EQ(store.getInt("Earning"), 635);
}

TEST(PrefStoreRecovery, LogFilesWithoutTheirStoreAreNotReplayedIntoANewOne) {
  StoreTestDir dir;
  StoreTestDir::write(dir.path() + "-wal", "stale log");
  PrefStore store;
  ASSERT_TRUE(store.open(dir.path()));
  store.setInt("Level", 1);
  store.close();
  ASSERT_TRUE(store.open(dir.path()));
  EXPECT_EQ(store.getInt("Level"), 1);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(dir.dir())) {
    kept |= StoreTestDir::read(entry.path().string()) == "stale log";
  }
  EXPECT_TRUE(kept);
}

// The child writes frame after frame: every key of frame k holds k, and it
// reports k on the pipe once commitFrame(k) has returned. Between commits it
// leaves half a frame of writes uncommitted. In the background the store's
// thread writes what commitFrame(k) handed it some time later.
// GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
// a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
[[noreturn]] void writeFrames(const std::string& path, int writeFd, int frames, bool flushSometimes,
                              bool background = false) {
  log::setQuiet(true);
  PrefStore store;
  if (!store.open(path)) _exit(3);
  store.setBackgroundCheckpoints(background);
  std::string filler(500, 'f');
  for (int frame = 1; frames == 0 || frame <= frames; ++frame) {
    for (int k = 0; k < 20; ++k) store.setInt("K" + std::to_string(k), frame);
    store.setString("S", filler + std::to_string(frame));
    store.setFloat("F", static_cast<float>(frame) / 4);
    store.setInt("Frame", frame);
    if (!store.commitFrame()) _exit(4);
    if (flushSometimes && frame % 50 == 0 && !store.flush()) _exit(5);
    if (write(writeFd, &frame, sizeof frame) != sizeof frame) _exit(6);
    for (int k = 0; k < 10; ++k) store.setInt("K" + std::to_string(k), frame + 1);
    store.setInt("Uncommitted", frame);
  }
  _exit(0);  // no destructor: what is not committed is gone
}
#pragma GCC diagnostic pop

int lastReported(int readFd) {
  int frame = 0, value = 0;
  while (read(readFd, &value, sizeof value) == sizeof value) frame = value;
  return frame;
}

// GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
// a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
void expectWholeFrame(PrefStore& store, int frame) {
  EXPECT_EQ(store.getInt("Frame"), frame);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(store.getInt("K" + std::to_string(k)), frame) << k;
  EXPECT_EQ(store.getString("S"), std::string(500, 'f') + std::to_string(frame));
  EXPECT_EQ(store.getFloat("F"), static_cast<float>(frame) / 4);
}
#pragma GCC diagnostic pop

TEST(PrefStoreRecovery, AnExitWithoutCloseLosesOnlyTheUncommittedWrites) {
  StoreTestDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    writeFrames(dir.path(), fds[1], 30, false);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(lastReported(fds[0]), 30);
  close(fds[0]);

  PrefStore store;
  PrefStore::OpenResult result = store.open(dir.path());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result.movedAsideTo.empty());
  expectWholeFrame(store, 30);
  EXPECT_EQ(store.getInt("Uncommitted"), 29);
}

TEST(PrefStoreRecovery, AKilledProcessLosesAtMostItsLastFrame) {
  // Kill at varied moments, some with syncing checkpoints in flight, some
  // with the commits and checkpoints on the store's thread.
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE(round);
    const bool background = round >= 6;
    StoreTestDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writeFrames(dir.path(), fds[1], 0, round % 2 == 1, background);
    }
    close(fds[1]);
    // Wait for a number of committed frames, then kill without warning.
    int target = 40 + (round % 6) * 120, seen = 0, value = 0;
    while (seen < target && read(fds[0], &value, sizeof value) == sizeof value) seen = value;
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child failed with " << status;
    int reported = std::max(seen, lastReported(fds[0]));
    close(fds[0]);
    ASSERT_GE(reported, target);

    LogCapture log;
    PrefStore store;
    PrefStore::OpenResult result = store.open(dir.path());
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.movedAsideTo.empty());
    EXPECT_FALSE(result.created);
    // Every reported frame is there; the one being committed at the kill may
    // be too. The store's thread may not have written the last ones yet (or
    // any, this fast), but what it wrote is whole frames, and a flush is
    // never undone.
    int frame = store.getInt("Frame");
    if (background) {
      EXPECT_LE(frame, reported + 1);
      if (round % 2 == 1) {
        EXPECT_GE(frame, reported / 50 * 50);
      }
    } else {
      EXPECT_TRUE(frame == reported || frame == reported + 1) << frame << " after " << reported;
    }
    if (frame > 0) expectWholeFrame(store, frame);
  }
}

}  // namespace
}  // namespace sl
