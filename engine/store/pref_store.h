#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace sl {

enum class PrefType { Int, Float, String };

// The persistent key-value store behind every saved value of the game.
//
// Reads come from memory and see every write at once. Writes are queued and
// go to the SQLite file (WAL) in one transaction per frame, when the engine
// loop calls commitFrame() at the end of the frame. A process killed at any
// moment loses at most the writes made since the last commitFrame(), and the
// file always opens again.
//
// Checkpoints (at open and close, and when asked for: scene switches, a
// stored level result) move the log into the file, sync it, and copy the
// file to "<path>.backup". A file that is not a readable store is moved
// aside with its log (never deleted) before anything writes; the backup is
// then restored, with the log written since the backup when it belongs to
// it, or else the store starts empty. A store that cannot be written (a
// read-only folder, a full disk) is read all the same; writes are kept in
// memory and tried again now and then.
//
// Main thread only, like everything that touches game state. With
// background writes on, the store's own thread does the frame's SQL and
// every checkpoint (its syncs and the backup copy): commitFrame() only hands
// it a copy of the changed rows, so no frame waits for the disk. While that
// thread is busy the frames keep their writes queued and hand them over,
// merged, once it is free; a kill then loses what was queued, never more
// than the frames since the thread last finished. Flushes, opening and
// closing wait for it.
class PrefStore {
 public:
  struct OpenResult {
    bool ok = false;
    bool created = false;      // there was no store yet, or the old one was moved aside
    std::string movedAsideTo;  // where an unreadable file went; empty when none
    std::string restoredFrom;  // the backup that replaced it; empty when none
    bool cannotWrite = false;  // open, read, but writes stay in memory for now
    int walFramesLost = 0;     // log frames SQLite could not use (a torn commit, damage)
    std::string error;         // why ok is false, or why writes cannot be stored
    explicit operator bool() const { return ok; }
  };

  enum class Access { ReadWrite, ReadOnly };

  PrefStore();
  ~PrefStore();  // commits what is pending, then closes
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (or creates) the store file at path. ReadOnly never creates the
  // store, writes to it, moves it or leaves anything beside it (it reads a
  // copy): for tools that inspect a player's file; it fails on a file that
  // is not a store. Before open, reads and writes touch memory only.
  OpenResult open(const std::string& path, Access access = Access::ReadWrite);
  // No file at all: for tests and headless runs that must leave nothing behind.
  void openInMemory();
  void close();
  bool isOpen() const { return open_; }
  bool isInMemory() const { return open_ && inMemory_; }

  int32_t getInt(std::string_view key, int32_t def = 0) const;
  float getFloat(std::string_view key, float def = 0.0f) const;
  std::string getString(std::string_view key, std::string_view def = {}) const;
  bool hasKey(std::string_view key) const;
  std::optional<PrefType> typeOf(std::string_view key) const;

  // A write of another type replaces both value and type.
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void deleteAll();

  // End of frame: every write since the last call goes to the file in one
  // transaction; several writes to one key become one row write. Cheap: no
  // fsync (WAL, synchronous=NORMAL). Runs a checkpoint asked for since the
  // last call. False when the file could not be written; the writes stay
  // queued and are retried about once a second. With background writes the
  // transaction runs on the store's thread, and a failure shows at a later
  // call.
  bool commitFrame();
  // A checkpoint at the end of this frame, after its writes.
  void requestCheckpoint() { checkpointWanted_ = true; }
  // Commits and checkpoints run on the store's own thread (off by default).
  void setBackgroundCheckpoints(bool on) { backgroundCheckpoints_ = on; }
  // True while a checkpoint runs on the store's thread.
  bool checkpointing() const { return checkpointing_.load(std::memory_order_acquire); }
  // Waits until the store's thread has finished what it was given.
  void waitForCheckpoint();
  // Commits, moves the log into the file, syncs and refreshes the backup,
  // now: everything is durable, also against power loss.
  bool flush();
  // False while writes cannot reach the file (they are kept and retried).
  bool canWrite() const { return open_ && !writeBlocked_ && !readOnly_; }
  // False from a failed write (a full disk) or while the file cannot be
  // written, until a write gets through again. True in memory.
  bool saving() const { return isInMemory() || (canWrite() && !failing_); }
  const std::string& path() const { return path_; }
  // "<path>.backup": the file as of the last clean checkpoint.
  static std::string backupPath(const std::string& path) { return path + ".backup"; }

  size_t size() const { return values_.size(); }
  size_t pendingCount() const { return dirty_.size() + (clearAll_ ? 1 : 0); }

  using Value = std::variant<int32_t, float, std::string>;
  // Every key in no particular order.
  void forEach(const std::function<void(std::string_view, const Value&)>& fn) const;
  // The whole store as one JSON object, keys sorted, ints as ints, floats in
  // their shortest exact form, strings as strings.
  std::string toJson(int indent = 2) const;

  // Implementation details, public only so the .cpp's helpers can name them.
  struct Hash {
    using is_transparent = void;  // find(string_view) without building a string
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, Hash, std::equal_to<>>;
  struct Db;  // the SQLite connection, its statements, the checkpointer
  // The rows of one commit, copied so the store's thread never reads the map.
  struct Row {
    std::string key;
    bool present = false;  // false: the key was deleted
    Value value;
  };
  struct Batch {
    bool clearAll = false;
    std::vector<Row> rows;  // rows[0, count) are this commit's; the rest keep their buffers
    size_t count = 0;
  };
  // How a commit went, for the main thread to act on.
  struct Outcome {
    bool ok = true;
    int code = 0;  // SQLite's extended code on failure
    std::string error;
  };

 private:
  const Value* find(std::string_view key) const;
  void set(std::string_view key, Value value);
  void markDirty(std::string_view key);
  bool commit(bool now);  // now: also while waiting to retry a failed write
  bool writePending();
  void takePending(Batch& batch);
  Outcome writeBatch(const Batch& batch);
  bool settle(const Outcome& outcome, const Batch& batch);
  bool collectBackground();
  void startBackground(bool checkpoint);
  void workerLoop();
  void stopWorker();
  void recoverFromCorruptFile();
  OpenResult openForReading(const std::string& path);
  bool restoreDamaged(const std::string& path, const std::string& why, OpenResult& result);
  bool openForWriting(OpenResult* result);
  bool checkpointNow(bool count);
  void retryWriting();

  std::string path_;
  bool open_ = false;
  bool readOnly_ = false;
  bool failing_ = false;  // last commit failed; log once, not every frame
  bool recovering_ = false;
  bool inMemory_ = false;
  bool writeBlocked_ = false;  // the file could not be opened for writing
  int retryIn_ = 0;            // commits until the next attempt to write again
  bool checkpointWanted_ = false;
  bool backgroundCheckpoints_ = false;
  std::atomic<bool> checkpointing_{false};
  // The store's thread and its one job: write batch_, then checkpoint when
  // asked or when the log has grown long. The main thread never waits on a
  // lock the store's thread may hold: it reads busy_, and wakes the thread
  // with a semaphore.
  std::thread worker_;
  std::binary_semaphore workerWake_{0};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopWorker_{false};
  bool jobCheckpoint_ = false;  // set before the wake, read after it
  bool jobCollected_ = true;  // the main thread has settled the last job's outcome
  Batch batch_;
  Outcome outcome_;
  Map values_;
  KeySet dirty_;
  bool clearAll_ = false;
  std::unique_ptr<Db> db_;
};

}  // namespace sl
