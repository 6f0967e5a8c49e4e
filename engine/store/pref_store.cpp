#include "engine/store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/core/log.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// Marks a file as ours, so another program's SQLite file is never taken for a
// store ("STLN").
constexpr int32_t kApplicationId = 0x53544C4E;
constexpr int32_t kSchemaVersion = 1;
// The checkpoint (the only step that syncs) runs on its own thread once the
// log holds this many pages, so the frame never waits on the disk.
constexpr int kCheckpointPages = 256;
// When frames come back to back (fast headless runs) the background
// checkpoint never finds a quiet moment to let the log start over; past this
// size the commit checkpoints itself, a rare stall instead of a log that
// grows without end.
constexpr int kWalLimitPages = 2048;
constexpr const char* kWalSizeLimit = "PRAGMA journal_size_limit=8388608";

// Type codes as stored. Floats are stored as their 32 bits in an integer, so
// every value, NaN payloads and -0.0 included, comes back bit for bit.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// The type check is a range, not an IN list: an IN list builds a temporary
// index on every statement and made a frame's commit twenty times slower.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type >= 0 AND type <= 2),"
    " value NOT NULL"
    ") WITHOUT ROWID";

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

std::string errorText(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return true;
  if (error) *error = (msg ? std::string(msg) : std::string(sqlite3_errstr(rc))) + " (code " + std::to_string(rc) + ")";
  sqlite3_free(msg);
  return false;
}

// Runs a statement that yields one row and returns its first column as text.
bool queryText(sqlite3* db, const char* sql, std::string* out, std::string* error) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) {
    *error = errorText(db, rc);
    return false;
  }
  rc = sqlite3_step(raw);
  if (rc != SQLITE_ROW) {
    *error = rc == SQLITE_DONE ? std::string("no result") : errorText(db, rc);
    return false;
  }
  const unsigned char* text = sqlite3_column_text(raw, 0);
  *out = text ? reinterpret_cast<const char*>(text) : "";
  return true;
}

bool prepare(sqlite3* db, const char* sql, Stmt* out, std::string* error) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  out->reset(raw);
  if (rc != SQLITE_OK) {
    *error = errorText(db, rc);
    return false;
  }
  return true;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames path (and the log files beside it, which belong to it) to
// path.<tag>-<time>; never deletes anything. Returns the new name, or empty.
std::string moveAside(const std::string& path, const char* tag, bool mainFile) {
  std::string base = path + "." + tag + "-" + timestamp();
  std::string dest = base;
  std::error_code ec;
  for (int n = 2; fs::exists(dest, ec) || fs::exists(dest + "-wal", ec); ++n) dest = base + "-" + std::to_string(n);
  if (mainFile) {
    fs::rename(path, dest, ec);
    if (ec) {
      log::error("PrefStore: cannot move " + path + " aside: " + ec.message());
      return {};
    }
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, dest + suffix, ec);
  }
  return dest;
}

void syncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string parentDir(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// The connection, its statements and the background checkpointer.
struct PrefStore::Db {
  sqlite3* conn = nullptr;
  Stmt upsert, remove, removeAll, begin, commit, rollback;

  std::thread checkpointer;
  std::mutex mutex;
  std::condition_variable wake;
  bool checkpointWanted = false;
  bool stopping = false;
  std::atomic<int> checkpointError{SQLITE_OK};
  int walPages = 0;  // log size after the last commit, from the hook

  ~Db() {
    stopCheckpointer();
    upsert.reset();
    remove.reset();
    removeAll.reset();
    begin.reset();
    commit.reset();
    rollback.reset();
    if (conn) sqlite3_close_v2(conn);
  }

  static int onWalCommit(void* self, sqlite3*, const char*, int pages) {
    Db* db = static_cast<Db*>(self);
    db->walPages = pages;
    if (pages >= kCheckpointPages) {
      {
        std::lock_guard lock(db->mutex);
        db->checkpointWanted = true;
      }
      db->wake.notify_one();
    }
    return SQLITE_OK;
  }

  void startCheckpointer(const std::string& path) {
    // A library built without thread support keeps the built-in checkpoint,
    // which syncs inside a commit now and then.
    if (!sqlite3_threadsafe()) return;
    // Our hook replaces the built-in auto-checkpoint, which would sync on the
    // main thread inside a commit.
    sqlite3_wal_hook(conn, &Db::onWalCommit, this);
    checkpointer = std::thread([this, path] { runCheckpointer(path); });
  }

  void runCheckpointer(const std::string& path) {
    sqlite3* own = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) checkpointError = rc;
    for (;;) {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return checkpointWanted || stopping; });
      if (stopping) break;
      checkpointWanted = false;
      lock.unlock();
      if (rc == SQLITE_OK) {
        int status = sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (status != SQLITE_OK && status != SQLITE_BUSY) checkpointError = status;
      }
    }
    sqlite3_close_v2(own);
  }

  void stopCheckpointer() {
    if (!checkpointer.joinable()) return;
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    checkpointer.join();
  }
};

namespace {

struct Checked {
  std::unique_ptr<PrefStore::Db> db;
  std::string error;        // empty when the file is a good store
  bool notAStore = false;   // the file's content is the fault (move it aside)
};

// Opens path and makes sure it is one of our stores, in one piece.
Checked openChecked(const std::string& path, bool readOnly) {
  Checked out;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    out.error = "not a regular file";
    return out;
  }
  if (fs::file_size(path, ec) == 0) {
    out.error = "empty file";
    out.notAStore = true;
    return out;
  }
  auto db = std::make_unique<PrefStore::Db>();
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db->conn, flags, nullptr);
  if (rc != SQLITE_OK) {
    out.error = errorText(db->conn, rc);
    out.notAStore = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
    return out;
  }
  sqlite3_extended_result_codes(db->conn, 1);
  sqlite3_busy_timeout(db->conn, 2000);

  std::string text, error;
  if (!queryText(db->conn, "PRAGMA application_id", &text, &error)) {
    out.error = error;
    int code = sqlite3_errcode(db->conn);
    out.notAStore = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    return out;
  }
  out.notAStore = true;  // from here on, every fault is in the content
  if (text != std::to_string(kApplicationId)) {
    out.error = "not a store file (application id " + text + ")";
    return out;
  }
  if (!queryText(db->conn, "PRAGMA user_version", &text, &error) || text != std::to_string(kSchemaVersion)) {
    out.error = error.empty() ? "unknown store version " + text : error;
    return out;
  }
  if (!queryText(db->conn, "PRAGMA quick_check", &text, &error) || text != "ok") {
    out.error = error.empty() ? "damaged: " + text : error;
    return out;
  }
  // Check the table before anything can write to a file that may not be ours.
  {
    Stmt probe;
    if (!prepare(db->conn, "SELECT key, type, value FROM prefs LIMIT 0", &probe, &error)) {
      out.error = "wrong schema: " + error;
      return out;
    }
  }
  if (!readOnly) {
    // synchronous=NORMAL: a commit is written to the log but not synced. A
    // killed process keeps every completed write (it is in the kernel), so
    // only the frame in progress is lost; power loss can drop recent frames
    // but never leaves a damaged file. flush() syncs when it matters.
    if (!queryText(db->conn, "PRAGMA journal_mode=WAL", &text, &error) || text != "wal" ||
        !exec(db->conn, "PRAGMA synchronous=NORMAL", &error) || !exec(db->conn, kWalSizeLimit, &error)) {
      out.error = error.empty() ? "cannot use write-ahead log (" + text + ")" : error;
      out.notAStore = false;
      return out;
    }
    if (!prepare(db->conn,
                 "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"
                 " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                 &db->upsert, &error) ||
        !prepare(db->conn, "DELETE FROM prefs WHERE key = ?1", &db->remove, &error) ||
        !prepare(db->conn, "DELETE FROM prefs", &db->removeAll, &error) ||
        !prepare(db->conn, "BEGIN IMMEDIATE", &db->begin, &error) ||
        !prepare(db->conn, "COMMIT", &db->commit, &error) || !prepare(db->conn, "ROLLBACK", &db->rollback, &error)) {
      out.error = "wrong schema: " + error;
      return out;
    }
  }
  out.notAStore = false;
  out.db = std::move(db);
  return out;
}

// Builds a new empty store beside path and renames it into place, so a crash
// during creation never leaves a half-made store under the real name.
std::string createStore(const std::string& path) {
  std::string tmp = path + ".new";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(tmp + suffix, ec);
  // Log files without their store would be replayed into the new one.
  if (fs::exists(path + "-wal", ec) || fs::exists(path + "-shm", ec)) {
    std::string dest = moveAside(path, "orphan", false);
    log::warning("PrefStore: log files without a store moved aside to " + dest + "-wal");
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  bool ok = rc == SQLITE_OK;
  if (!ok) error = errorText(db, rc);
  std::string sql = "PRAGMA journal_mode=WAL; BEGIN; PRAGMA application_id=" + std::to_string(kApplicationId) +
                    "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " + kCreateSchema + "; COMMIT;";
  ok = ok && exec(db, sql.c_str(), &error);
  // Closing the last connection checkpoints the log into the file.
  sqlite3_close_v2(db);
  if (!ok) {
    fs::remove(tmp, ec);
    return "cannot create " + tmp + ": " + error;
  }
  syncPath(tmp, O_RDONLY);
  fs::rename(tmp, path, ec);
  if (ec) return "cannot rename " + tmp + ": " + ec.message();
  syncPath(parentDir(path), O_RDONLY | O_DIRECTORY);
  return {};
}

bool bindAndStep(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

bool isCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

PrefStore::PrefStore() = default;

PrefStore::~PrefStore() { close(); }

namespace {

// Reads every row into values; false (with the reason) when the rows cannot
// be read. A row whose type and value disagree is skipped, not fatal.
bool loadAll(sqlite3* conn, PrefStore::Map& values, std::string* error) {
  Stmt select;
  if (!prepare(conn, "SELECT key, type, value FROM prefs", &select, error)) return false;
  sqlite3_stmt* s = select.get();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const char* keyData = static_cast<const char*>(sqlite3_column_blob(s, 0));
    std::string key = keyData ? std::string(keyData, sqlite3_column_bytes(s, 0)) : std::string();
    int type = sqlite3_column_int(s, 1);
    int valueType = sqlite3_column_type(s, 2);
    sqlite3_int64 number = sqlite3_column_int64(s, 2);
    if (type == kTypeInt && valueType == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
      values.emplace(std::move(key), static_cast<int32_t>(number));
    } else if (type == kTypeFloat && valueType == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
      values.emplace(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(number)));
    } else if (type == kTypeString && valueType == SQLITE_TEXT) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      values.emplace(std::move(key), text ? std::string(text, sqlite3_column_bytes(s, 2)) : std::string());
    } else {
      // Left in the file untouched; the key reads as missing until rewritten.
      log::warning("PrefStore: ignoring stored value of \"" + key + "\" with a bad type");
    }
  }
  if (rc != SQLITE_DONE) {
    *error = errorText(conn, rc);
    values.clear();
    return false;
  }
  return true;
}

}  // namespace

PrefStore::OpenResult PrefStore::open(const std::string& path, Access access) {
  assert(!open_ && "PrefStore opened twice");
  OpenResult result;
  readOnly_ = access == Access::ReadOnly;
  path_ = path;
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
  failing_ = false;

  std::error_code ec;
  bool exists = fs::exists(path, ec);
  if (readOnly_ && !exists) {
    result.error = "no store at " + path;
    return result;
  }
  // At most two rounds: the file as found, then a fresh one in its place.
  for (int round = 0; round < 2; ++round) {
    if (!exists) {
      if (std::string error = createStore(path); !error.empty()) {
        result.error = error;
        return result;
      }
      result.created = true;
    }
    Checked checked = openChecked(path, readOnly_);
    std::string error = checked.error;
    if (checked.db && loadAll(checked.db->conn, values_, &error)) {
      db_ = std::move(checked.db);
      if (!readOnly_) db_->startCheckpointer(path);
      open_ = true;
      result.ok = true;
      return result;
    }
    bool contentFault = checked.notAStore || checked.db;  // rows unreadable
    checked.db.reset();
    if (readOnly_ || !contentFault || result.created) {
      result.error = path + ": " + error;
      return result;
    }
    result.movedAsideTo = moveAside(path, "corrupt", true);
    if (result.movedAsideTo.empty()) {
      result.error = path + ": " + error + "; cannot move it aside";
      return result;
    }
    log::error("PrefStore: " + path + " is not a readable store (" + error + "); moved aside to " +
               result.movedAsideTo + ", starting fresh");
    exists = false;
  }
  return result;
}

void PrefStore::openInMemory() {
  assert(!open_ && "PrefStore opened twice");
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
  readOnly_ = false;
  open_ = true;
}

void PrefStore::close() {
  if (db_ && !readOnly_) commitFrame();
  db_.reset();
  open_ = false;
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
}

const PrefStore::Value* PrefStore::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t PrefStore::getInt(std::string_view key, int32_t def) const {
  const Value* v = find(key);
  const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? *i : def;
}

float PrefStore::getFloat(std::string_view key, float def) const {
  const Value* v = find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : def;
}

std::string PrefStore::getString(std::string_view key, std::string_view def) const {
  const Value* v = find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(def);
}

bool PrefStore::hasKey(std::string_view key) const { return find(key) != nullptr; }

std::optional<PrefType> PrefStore::typeOf(std::string_view key) const {
  const Value* v = find(key);
  if (!v) return std::nullopt;
  return static_cast<PrefType>(v->index());
}

void PrefStore::markDirty(std::string_view key) {
  if (db_ && dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PrefStore::set(std::string_view key, Value value) {
  assert(!readOnly_ && "write to a read-only PrefStore");
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  markDirty(key);
}

void PrefStore::setInt(std::string_view key, int32_t value) { set(key, value); }
void PrefStore::setFloat(std::string_view key, float value) { set(key, value); }
void PrefStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void PrefStore::deleteKey(std::string_view key) {
  assert(!readOnly_ && "write to a read-only PrefStore");
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  markDirty(key);
}

void PrefStore::deleteAll() {
  assert(!readOnly_ && "write to a read-only PrefStore");
  values_.clear();
  dirty_.clear();
  if (db_) clearAll_ = true;
}

bool PrefStore::writePending() {
  Db& db = *db_;
  int rc = sqlite3_step(db.begin.get());
  sqlite3_reset(db.begin.get());
  bool ok = rc == SQLITE_DONE;
  if (ok && clearAll_) ok = bindAndStep(db.removeAll.get());
  for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
    const std::string& key = *it;
    auto found = values_.find(key);
    if (found == values_.end()) {
      sqlite3_bind_text(db.remove.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      ok = bindAndStep(db.remove.get());
      continue;
    }
    sqlite3_stmt* s = db.upsert.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const Value& v = found->second;
    if (const int32_t* i = std::get_if<int32_t>(&v)) {
      sqlite3_bind_int(s, 2, kTypeInt);
      sqlite3_bind_int64(s, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
      sqlite3_bind_int(s, 2, kTypeFloat);
      sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
    } else {
      const std::string& str = std::get<std::string>(v);
      sqlite3_bind_int(s, 2, kTypeString);
      sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
    }
    ok = bindAndStep(s);
  }
  if (ok) {
    rc = sqlite3_step(db.commit.get());
    sqlite3_reset(db.commit.get());
    ok = rc == SQLITE_DONE;
  }
  if (!ok) {
    int code = sqlite3_extended_errcode(db.conn);
    std::string error = errorText(db.conn, code);
    if (sqlite3_get_autocommit(db.conn) == 0) {
      sqlite3_step(db.rollback.get());
      sqlite3_reset(db.rollback.get());
    }
    if (isCorruption(code) && !recovering_) {
      log::error("PrefStore: " + path_ + " got damaged while running (" + error + ")");
      recoverFromCorruptFile();
      return false;
    }
    if (!failing_) log::error("PrefStore: cannot write " + path_ + " (" + error + "); keeping the changes to retry");
    failing_ = true;
    return false;
  }
  if (db.walPages > kWalLimitPages) {
    sqlite3_wal_checkpoint_v2(db.conn, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    db.walPages = 0;
  }
  if (failing_) log::info("PrefStore: writing " + path_ + " again");
  failing_ = false;
  dirty_.clear();
  clearAll_ = false;
  return true;
}

// Everything is still in memory: put it into a fresh file and keep going.
void PrefStore::recoverFromCorruptFile() {
  db_.reset();
  std::string dest = moveAside(path_, "corrupt", true);
  std::string error = dest.empty() ? "cannot move it aside" : createStore(path_);
  Checked checked;
  if (error.empty()) {
    checked = openChecked(path_, false);
    error = checked.error;
  }
  if (!checked.db) {
    log::error("PrefStore: cannot start a new store at " + path_ + " (" + error + "); keeping values in memory only");
    dirty_.clear();
    clearAll_ = false;
    return;
  }
  log::error("PrefStore: damaged store moved aside to " + dest + ", writing every value to a new one");
  db_ = std::move(checked.db);
  db_->startCheckpointer(path_);
  clearAll_ = false;
  dirty_.clear();
  for (const auto& [key, value] : values_) dirty_.insert(key);
  recovering_ = true;  // a second failure is an ordinary write failure, retried
  writePending();
  recovering_ = false;
}

bool PrefStore::commitFrame() {
  if (!db_ || readOnly_) {
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  if (int rc = db_->checkpointError.exchange(SQLITE_OK); rc != SQLITE_OK) {
    log::warning("PrefStore: background checkpoint of " + path_ + " failed (" + sqlite3_errstr(rc) + ")");
  }
  if (dirty_.empty() && !clearAll_) return true;
  return writePending();
}

bool PrefStore::flush() {
  if (!commitFrame()) return false;
  if (!db_ || readOnly_) return true;
  // A full checkpoint syncs the log, copies it into the file and syncs that.
  int rc = sqlite3_wal_checkpoint_v2(db_->conn, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    log::error("PrefStore: cannot sync " + path_ + " (" + errorText(db_->conn, rc) + ")");
    return false;
  }
  return true;
}

void PrefStore::forEach(const std::function<void(std::string_view, const Value&)>& fn) const {
  for (const auto& [key, value] : values_) fn(key, value);
}

std::string PrefStore::toJson(int indent) const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      out[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      // The shortest text that reads back as this float, carried as the
      // double it names, which the JSON writer prints in the same digits.
      if (std::isfinite(*f)) {
        char buf[32];
        auto end = std::to_chars(buf, buf + sizeof buf, *f).ptr;
        double d = 0;
        std::from_chars(buf, end, d);
        out[key] = d;
      } else {
        out[key] = nullptr;  // JSON has no infinities or NaN
      }
    } else {
      out[key] = std::get<std::string>(value);
    }
  }
  return out.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sl
