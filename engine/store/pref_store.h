#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace sl {

enum class PrefType { Int, Float, String };

// The persistent key-value store behind every saved value of the game.
//
// Reads come from memory and see every write at once. Writes are queued and
// go to the SQLite file (WAL) in one transaction per frame, when the engine
// loop calls commitFrame() at the end of the frame; flush() commits and syncs
// at once. A process killed at any moment loses at most the writes made since
// the last commitFrame(), and the file always opens again. A file that is not
// a readable store is renamed aside (never deleted) and the store starts
// empty.
//
// Main thread only, like everything that touches game state.
class PrefStore {
 public:
  struct OpenResult {
    bool ok = false;
    bool created = false;      // there was no store yet, or the old one was moved aside
    std::string movedAsideTo;  // where an unreadable file went; empty when none
    std::string error;         // why ok is false
    explicit operator bool() const { return ok; }
  };

  enum class Access { ReadWrite, ReadOnly };

  PrefStore();
  ~PrefStore();  // commits what is pending, then closes
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (or creates) the store file at path. ReadOnly never creates the
  // store, writes to it or moves it (SQLite may leave its empty -wal and -shm
  // beside it): for tools that inspect a player's file; it fails on a file
  // that is not a store. Before open, reads and writes touch memory only.
  OpenResult open(const std::string& path, Access access = Access::ReadWrite);
  // No file at all: for tests and headless runs that must leave nothing behind.
  void openInMemory();
  void close();
  bool isOpen() const { return open_; }
  bool isInMemory() const { return open_ && !db_; }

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
  // fsync (WAL, synchronous=NORMAL), so it runs on the main thread; the
  // checkpoint that does sync runs on a background thread. False when the
  // file could not be written; the writes stay queued and are retried.
  bool commitFrame();
  // Commits and makes everything durable now, also against power loss.
  bool flush();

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

 private:
  const Value* find(std::string_view key) const;
  void set(std::string_view key, Value value);
  void markDirty(std::string_view key);
  bool writePending();
  void recoverFromCorruptFile();

  std::string path_;
  bool open_ = false;
  bool readOnly_ = false;
  bool failing_ = false;  // last commit failed; log once, not every frame
  bool recovering_ = false;
  Map values_;
  KeySet dirty_;
  bool clearAll_ = false;
  std::unique_ptr<Db> db_;
};

}  // namespace sl
