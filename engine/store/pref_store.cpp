#include "engine/store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <nlohmann/json.hpp>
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
// Past this many pages in the log (fast headless runs write every frame) a
// commit also checkpoints: a rare stall instead of a log without end.
// Otherwise checkpoints come when the game asks (scene switches, a stored
// level result), at open and at close.
constexpr int kWalLimitPages = 2048;
// Commits between attempts to write again while the store cannot be written.
constexpr int kRetryFrames = 300;
// Commits between attempts after a write failed (a full disk): each attempt
// writes into the log until the disk refuses, so not every frame.
constexpr int kFailedWriteRetryFrames = 60;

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


// Copies a file to dest through a temporary, synced, so dest is always a
// whole copy. Plain bytes: the caller makes sure nothing writes the source.
bool copyFile(const std::string& from, const std::string& dest, std::string* error) {
  const std::string tmp = dest + ".new";
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    *error = from + ": " + std::strerror(errno);
    return false;
  }
  ::unlink(tmp.c_str());
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    *error = tmp + ": " + std::strerror(errno);
    ::close(in);
    return false;
  }
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  ok = ok && ::fsync(out) == 0;
  if (!ok) *error = tmp + ": " + std::strerror(errno);
  ::close(in);
  if (::close(out) != 0 && ok) {
    ok = false;
    *error = tmp + ": " + std::strerror(errno);
  }
  if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) {
    ok = false;
    *error = dest + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncPath(parentDir(dest), O_RDONLY | O_DIRECTORY);
  return true;
}

uint32_t bigEndian32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Frames in the write-ahead log as the file's size tells (what SQLite may
// use is found after opening). 0 when there is no log.
int walFileFrames(const std::string& path) {
  const std::string wal = path + "-wal";
  int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  unsigned char header[32] = {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, header, sizeof header) == 32;
  ::close(fd);
  if (!ok) return 0;
  uint32_t pageSize = bigEndian32(header + 8);
  const uint32_t magic = bigEndian32(header);
  // A garbled header makes the whole log unusable; count it in 4 KiB pages.
  if ((magic & 0xFFFFFFFEu) != 0x377f0682u || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1))) {
    pageSize = 4096;
  }
  // A frame cut short counts: it was written, and is lost.
  return static_cast<int>((st.st_size - 32 + pageSize + 23) / (static_cast<off_t>(pageSize) + 24));
}

// A file: URI that opens path without its log or shared memory: for a
// folder where nothing can be written, where SQLite cannot make them.
std::string immutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      uri += buf;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

// The connection and its statements.
struct PrefStore::Db {
  sqlite3* conn = nullptr;
  Stmt upsert, remove, removeAll, begin, commit, rollback;
  int walPages = 0;  // log size after the last commit, from the hook

  ~Db() {
    upsert.reset();
    remove.reset();
    removeAll.reset();
    begin.reset();
    commit.reset();
    rollback.reset();
    if (conn) sqlite3_close_v2(conn);
  }

  // Replaces SQLite's own automatic checkpoint, which would also run
  // without a backup after it.
  static int onWalCommit(void* self, sqlite3*, const char*, int pages) {
    static_cast<Db*>(self)->walPages = pages;
    return SQLITE_OK;
  }
};

namespace {

enum class Mode {
  ReadWrite,
  ReadOnly,   // never writes the store or its log
  Immutable,  // read-only without the log: nothing beside the file is made
};

struct Checked {
  std::unique_ptr<PrefStore::Db> db;
  std::string error;        // empty when the file is a good store
  bool notAStore = false;   // the file's content is the fault (move it aside)
};

// Opens path and makes sure it is one of our stores, in one piece.
Checked openChecked(const std::string& path, Mode mode) {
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
  const bool readOnly = mode != Mode::ReadWrite;
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  std::string name = path;
  if (mode == Mode::Immutable) {
    flags |= SQLITE_OPEN_URI;
    name = immutableUri(path);
  }
  int rc = sqlite3_open_v2(name.c_str(), &db->conn, flags, nullptr);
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
    // but never leaves a damaged file. Checkpoints sync.
    out.notAStore = false;
    if (!queryText(db->conn, "PRAGMA journal_mode=WAL", &text, &error) || text != "wal" ||
        !exec(db->conn, "PRAGMA synchronous=NORMAL", &error) ||
        !exec(db->conn, "CREATE TABLE IF NOT EXISTS checkpoints(n INTEGER NOT NULL)", &error)) {
      out.error = error.empty() ? "cannot use write-ahead log (" + text + ")" : error;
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
      out.notAStore = true;
      return out;
    }
    sqlite3_wal_hook(db->conn, &PrefStore::Db::onWalCommit, db.get());
  }
  out.notAStore = false;
  out.db = std::move(db);
  return out;
}

// How many clean checkpoints the file has seen; -1 for a store from before
// they were counted. A backup and the log written after it differ by one.
long long checkpointCount(sqlite3* conn) {
  std::string text, error;
  if (!queryText(conn, "SELECT n FROM checkpoints LIMIT 1", &text, &error)) return error == "no result" ? 0 : -1;
  return std::atoll(text.c_str());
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

  // The player's own file: nobody else on the machine reads it.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot create " + tmp + ": " + std::strerror(errno);
  ::close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string error;
  bool ok = rc == SQLITE_OK;
  if (!ok) error = errorText(db, rc);
  // The file is synced whole before it takes the real name, and one left
  // half-made under the temporary name is thrown away: SQLite's own syncs
  // while building it guard nothing and cost a fresh start a dozen waits.
  std::string sql = "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; BEGIN; PRAGMA application_id=" + std::to_string(kApplicationId) +
                    "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " + kCreateSchema +
                    "; CREATE TABLE checkpoints(n INTEGER NOT NULL); COMMIT;";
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

void PrefStore::waitForCheckpoint() {
  busy_.wait(true, std::memory_order_acquire);
  if (open_ && db_) collectBackground();
}

void PrefStore::stopWorker() {
  if (!worker_.joinable()) return;
  busy_.wait(true, std::memory_order_acquire);
  stopWorker_.store(true, std::memory_order_release);
  workerWake_.release();
  worker_.join();
  stopWorker_.store(false, std::memory_order_relaxed);
}

// The store's thread: one job at a time, the connection all its own while
// busy_ is set (the main thread touches neither it nor batch_ meanwhile).
void PrefStore::workerLoop() {
  for (;;) {
    workerWake_.acquire();
    if (stopWorker_.load(std::memory_order_acquire)) return;
    Outcome outcome;
    if (batch_.count > 0 || batch_.clearAll) outcome = writeBatch(batch_);
    if (outcome.ok && (jobCheckpoint_ || db_->walPages > kWalLimitPages)) checkpointNow(true);
    outcome_ = std::move(outcome);
    checkpointing_.store(false, std::memory_order_release);
    busy_.store(false, std::memory_order_release);
    busy_.notify_all();
  }
}

void PrefStore::startBackground(bool checkpoint) {
  if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
  takePending(batch_);
  if (checkpoint) checkpointing_.store(true, std::memory_order_release);
  jobCheckpoint_ = checkpoint;
  jobCollected_ = false;
  busy_.store(true, std::memory_order_release);
  workerWake_.release();
}

// Acts on the last background job once it is done; false when it failed.
bool PrefStore::collectBackground() {
  if (jobCollected_) return !failing_;
  jobCollected_ = true;
  return settle(outcome_, batch_);
}

namespace {

// Reads every row into values; false (with the reason) when the rows cannot
// be read. A row whose type and value disagree is skipped, not fatal.
bool loadAll(sqlite3* conn, PrefStore::Map& values, std::string* error) {
  values.clear();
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

// Opens path as mode says and reads every row; the connection is closed
// again. notAStore tells a damaged file from one that could not be opened.
Checked readStore(const std::string& path, Mode mode, PrefStore::Map& values, long long* checkpoints = nullptr) {
  Checked c = openChecked(path, mode);
  if (c.db && !loadAll(c.db->conn, values, &c.error)) {
    c.db.reset();
    c.notAStore = true;
  }
  if (c.db && checkpoints) *checkpoints = checkpointCount(c.db->conn);
  c.db.reset();
  return c;
}

bool removeOwn(const std::string& path) {
  std::error_code ec;
  bool any = false;
  for (const char* suffix : {"", "-wal", "-shm"}) any |= fs::remove(path + suffix, ec);
  return any;
}

std::string fileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "an unknown time";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

// Tools read a copy in a folder of their own, so nothing (not even SQLite's
// shared memory file) appears beside a player's store, and a running game's
// file is never touched.
PrefStore::OpenResult PrefStore::openForReading(const std::string& path) {
  OpenResult result;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    result.error = "no store at " + path;
    return result;
  }
  std::string pattern = (fs::temp_directory_path(ec) / "stuntline-read-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    result.error = std::string("cannot make a folder to read in: ") + std::strerror(errno);
    return result;
  }
  const std::string copy = pattern + "/prefs";
  std::string error;
  bool ok = copyFile(path, copy, &error);
  if (ok && fs::exists(path + "-wal", ec)) ok = copyFile(path + "-wal", copy + "-wal", &error);
  if (ok) {
    Checked c = readStore(copy, Mode::ReadOnly, values_);
    ok = c.error.empty();
    error = c.error;
  }
  fs::remove_all(pattern, ec);
  if (!ok) {
    values_.clear();
    result.error = path + ": " + error;
    return result;
  }
  open_ = true;
  result.ok = true;
  return result;
}

// The file is not a store: it goes aside with its log, and the backup (with
// the log written since it, when that log belongs to it) takes its place.
// True when something was restored; false when the store must start empty.
bool PrefStore::restoreDamaged(const std::string& path, const std::string& why, OpenResult& result) {
  result.movedAsideTo = moveAside(path, "corrupt", true);
  if (result.movedAsideTo.empty()) return false;
  const std::string backup = backupPath(path);
  std::error_code ec;
  std::string lost = "no backup";
  if (fs::exists(backup, ec)) {
    const std::string restore = path + ".restore";
    removeOwn(restore);
    Map values;
    long long base = -1;
    std::string error;
    Checked b;
    if (!copyFile(backup, restore, &error)) {
      lost = "cannot copy the backup: " + error;
    } else if (b = readStore(restore, Mode::Immutable, values, &base); !b.error.empty()) {
      lost = "the backup is unreadable too: " + b.error;
    } else {
      // The log since the backup starts by counting one more checkpoint; a
      // log from any other point would mix two states of the file.
      bool withLog = false;
      const std::string wal = result.movedAsideTo + "-wal";
      if (base >= 0 && fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && copyFile(wal, restore + "-wal", &error)) {
        Map replayed;
        long long count = -1;
        Checked r = readStore(restore, Mode::ReadOnly, replayed, &count);
        if (r.error.empty() && count == base + 1) {
          values = std::move(replayed);
          withLog = true;
        } else {
          fs::remove(restore + "-wal", ec);
        }
        fs::remove(restore + "-shm", ec);
      }
      fs::rename(restore, path, ec);
      if (!ec && withLog) fs::rename(restore + "-wal", path + "-wal", ec);
      if (!ec) {
        syncPath(parentDir(path), O_RDONLY | O_DIRECTORY);
        values_ = std::move(values);
        result.restoredFrom = backup;
        log::error("PrefStore: " + path + " is not a readable store (" + why + "); moved aside to " +
                   result.movedAsideTo + ", restored the backup of " + fileTime(backup) +
                   (withLog ? " and the changes made since" : " (changes made since then are lost)"));
        return true;
      }
      lost = "cannot put the backup in place: " + ec.message();
    }
    removeOwn(restore);
  }
  log::error("PrefStore: " + path + " is not a readable store (" + why + "); moved aside to " + result.movedAsideTo +
             ", starting fresh (" + lost + ")");
  return false;
}

PrefStore::OpenResult PrefStore::open(const std::string& path, Access access) {
  assert(!open_ && "PrefStore opened twice");
  waitForCheckpoint();
  readOnly_ = access == Access::ReadOnly;
  path_ = path;
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
  failing_ = false;
  writeBlocked_ = false;
  inMemory_ = false;
  checkpointWanted_ = false;
  if (readOnly_) return openForReading(path);

  OpenResult result;
  std::error_code ec;
  bool exists = fs::exists(path, ec);
  const int walFrames = exists ? walFileFrames(path) : 0;
  if (exists) {
    // Looked at read-only first: a read-write open of a damaged file would
    // let SQLite throw its log away, and the log may hold the latest play.
    Checked probe = readStore(path, Mode::ReadOnly, values_);
    if (!probe.error.empty() && !probe.notAStore) {
      // A folder where SQLite cannot make its shared memory: the file alone.
      Checked bare = readStore(path, Mode::Immutable, values_);
      if (bare.error.empty() && walFrames > 0) {
        log::warning("PrefStore: " + path + " is read without its write-ahead log (" + probe.error +
                     "); the latest changes show once it can be written");
      }
      probe = std::move(bare);
    }
    if (probe.notAStore) {
      if (!restoreDamaged(path, probe.error, result)) {
        if (result.movedAsideTo.empty()) {
          result.error = path + ": " + probe.error + "; cannot move it aside";
          return result;
        }
        values_.clear();
        exists = false;
      }
    } else if (!probe.error.empty()) {
      result.error = path + ": " + probe.error;
      return result;
    }
  }
  if (!exists) {
    if (std::string error = createStore(path); !error.empty()) {
      result.error = error;
      result.cannotWrite = true;
    } else {
      result.created = true;
    }
  }
  open_ = true;
  result.ok = true;
  if (!result.cannotWrite) openForWriting(&result);
  if (result.cannotWrite || !db_) {
    writeBlocked_ = true;
    result.cannotWrite = true;
    retryIn_ = kRetryFrames;
    log::error("PrefStore: " + path + " cannot be written (" + result.error +
               "); progress is kept in memory and will not be saved until it can");
  }
  return result;
}

// The read-write connection, at open or when writing is tried again. Rows
// are read once more: this is the file as SQLite recovered it.
bool PrefStore::openForWriting(OpenResult* result) {
  const int walFrames = walFileFrames(path_);
  Checked c = openChecked(path_, Mode::ReadWrite);
  Map fromFile;
  if (c.db && !loadAll(c.db->conn, fromFile, &c.error)) c.db.reset();
  if (!c.db) {
    if (result) result->error = c.error;
    return false;
  }
  // What memory holds and is not written yet wins over the file.
  for (const std::string& key : dirty_) {
    if (auto it = values_.find(key); it != values_.end()) fromFile.insert_or_assign(key, it->second);
    else fromFile.erase(key);
  }
  if (clearAll_) fromFile = values_;
  values_ = std::move(fromFile);
  db_ = std::move(c.db);
  // A log SQLite had to cut short (a commit torn by a kill, or damage) lost
  // what its other frames held; say so.
  int logFrames = 0, done = 0;
  if (sqlite3_wal_checkpoint_v2(db_->conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done) == SQLITE_OK &&
      walFrames > logFrames) {
    log::warning("PrefStore: the write-ahead log of " + path_ + " held " + std::to_string(walFrames) +
                 " frames, only " + std::to_string(logFrames) + " could be used; the changes in the others are lost");
    if (result) result->walFramesLost = walFrames - logFrames;
  }
  // A store made just now holds nothing to back up yet: its first
  // checkpoint comes with the first commit (on the store's thread when it
  // has one), not as syncs at start-up.
  if (result && result->created) {
    checkpointWanted_ = true;
  } else {
    checkpointNow(true);
  }
  return true;
}

// TRUNCATE empties the log, so the backup is exactly the state the next log
// starts from; counting the checkpoint in that log ties the two together.
bool PrefStore::checkpointNow(bool count) {
  if (!db_) return false;
  int rc = sqlite3_wal_checkpoint_v2(db_->conn, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    log::error("PrefStore: cannot checkpoint " + path_ + " (" + errorText(db_->conn, rc) + ")");
    return false;
  }
  db_->walPages = 0;
  std::string error;
  if (!copyFile(path_, backupPath(path_), &error)) {
    log::warning("PrefStore: cannot refresh the backup of " + path_ + " (" + error + ")");
    return false;
  }
  if (count && !exec(db_->conn,
                     "BEGIN IMMEDIATE; INSERT INTO checkpoints SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM checkpoints);"
                     " UPDATE checkpoints SET n = n + 1; COMMIT;",
                     &error)) {
    exec(db_->conn, "ROLLBACK", nullptr);
    log::warning("PrefStore: cannot count a checkpoint of " + path_ + " (" + error + ")");
  }
  return true;
}

void PrefStore::retryWriting() {
  if (--retryIn_ > 0) return;
  retryIn_ = kRetryFrames;
  std::error_code ec;
  if (!fs::exists(path_, ec) && !createStore(path_).empty()) return;
  if (!openForWriting(nullptr)) return;
  writeBlocked_ = false;
  log::info("PrefStore: " + path_ + " can be written again; saving the progress kept meanwhile");
  for (const auto& [key, value] : values_) dirty_.insert(key);
  writePending();
}

void PrefStore::openInMemory() {
  assert(!open_ && "PrefStore opened twice");
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
  readOnly_ = false;
  writeBlocked_ = false;
  inMemory_ = true;
  open_ = true;
}

void PrefStore::close() {
  waitForCheckpoint();
  if (db_ && !readOnly_) {
    checkpointWanted_ = false;  // the closing one follows
    commit(true);  // everything here, before the connection goes
    checkpointNow(false);
  }
  stopWorker();
  backgroundCheckpoints_ = false;
  db_.reset();
  open_ = false;
  inMemory_ = false;
  writeBlocked_ = false;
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
  if (!inMemory_ && dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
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
  if (!inMemory_) clearAll_ = true;
}

// Copies the queued rows out of the map; the queue starts empty.
void PrefStore::takePending(Batch& batch) {
  batch.clearAll = clearAll_;
  batch.count = 0;
  for (const std::string& key : dirty_) {
    if (batch.count == batch.rows.size()) batch.rows.emplace_back();
    Row& row = batch.rows[batch.count++];
    row.key.assign(key);
    auto found = values_.find(key);
    row.present = found != values_.end();
    if (row.present) row.value = found->second;
  }
  dirty_.clear();
  clearAll_ = false;
}

// One transaction of the batch's rows. Touches the connection only, so it
// can run on the store's thread.
PrefStore::Outcome PrefStore::writeBatch(const Batch& batch) {
  Db& db = *db_;
  int rc = sqlite3_step(db.begin.get());
  sqlite3_reset(db.begin.get());
  bool ok = rc == SQLITE_DONE;
  if (ok && batch.clearAll) ok = bindAndStep(db.removeAll.get());
  for (size_t n = 0; ok && n < batch.count; ++n) {
    const Row& row = batch.rows[n];
    const std::string& key = row.key;
    if (!row.present) {
      sqlite3_bind_text(db.remove.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      ok = bindAndStep(db.remove.get());
      continue;
    }
    sqlite3_stmt* s = db.upsert.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const Value& v = row.value;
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
  Outcome outcome;
  if (!ok) {
    outcome.ok = false;
    outcome.code = sqlite3_extended_errcode(db.conn);
    outcome.error = errorText(db.conn, outcome.code);
    if (sqlite3_get_autocommit(db.conn) == 0) {
      sqlite3_step(db.rollback.get());
      sqlite3_reset(db.rollback.get());
    }
  }
  return outcome;
}

// Main thread, after a batch was written: a failed batch goes back into the
// queue (values_ holds its keys' latest values) to be tried again.
bool PrefStore::settle(const Outcome& outcome, const Batch& batch) {
  if (outcome.ok) {
    if (failing_) log::info("PrefStore: writing " + path_ + " again");
    failing_ = false;
    return true;
  }
  for (size_t n = 0; n < batch.count; ++n) markDirty(batch.rows[n].key);
  if (batch.clearAll) clearAll_ = true;
  if (isCorruption(outcome.code) && !recovering_) {
    log::error("PrefStore: " + path_ + " got damaged while running (" + outcome.error + ")");
    recoverFromCorruptFile();
    return false;
  }
  if (!failing_) log::error("PrefStore: cannot write " + path_ + " (" + outcome.error + "); keeping the changes to retry");
  failing_ = true;
  retryIn_ = kFailedWriteRetryFrames;
  return false;
}

bool PrefStore::writePending() {
  takePending(batch_);
  if (!settle(writeBatch(batch_), batch_)) return false;
  if (db_->walPages > kWalLimitPages) checkpointWanted_ = true;
  return true;
}

// Everything is still in memory: put it into a fresh file and keep going.
void PrefStore::recoverFromCorruptFile() {
  db_.reset();
  std::string dest = moveAside(path_, "corrupt", true);
  std::string error = dest.empty() ? "cannot move it aside" : createStore(path_);
  Checked checked;
  if (error.empty()) {
    checked = openChecked(path_, Mode::ReadWrite);
    error = checked.error;
  }
  if (!checked.db) {
    log::error("PrefStore: cannot start a new store at " + path_ + " (" + error + "); keeping values in memory only");
    dirty_.clear();
    clearAll_ = false;
    inMemory_ = true;
    return;
  }
  log::error("PrefStore: damaged store moved aside to " + dest + ", writing every value to a new one");
  db_ = std::move(checked.db);
  clearAll_ = false;
  dirty_.clear();
  for (const auto& [key, value] : values_) dirty_.insert(key);
  recovering_ = true;  // a second failure is an ordinary write failure, retried
  if (writePending()) checkpointNow(true);
  recovering_ = false;
}

bool PrefStore::commitFrame() {
  if (readOnly_ || inMemory_) {
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  if (!backgroundCheckpoints_) return commit(false);
  // The store's thread has the connection; these writes wait a frame.
  if (busy_.load(std::memory_order_acquire)) return !failing_;
  const bool ok = db_ ? collectBackground() : true;
  if (writeBlocked_) {
    retryWriting();
    if (writeBlocked_) return false;
  }
  if (!db_) return false;
  if (failing_ && --retryIn_ > 0) return false;
  if (!dirty_.empty() || clearAll_ || checkpointWanted_) {
    const bool checkpoint = checkpointWanted_;
    checkpointWanted_ = false;
    startBackground(checkpoint);
  }
  return ok;
}

// The frame's commit on the calling thread, with the store's thread idle.
// now: also while waiting to retry a failed write.
bool PrefStore::commit(bool now) {
  if (readOnly_ || inMemory_) {
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  waitForCheckpoint();
  if (writeBlocked_) {
    retryWriting();
    if (writeBlocked_) return false;
  }
  if (!db_) return false;
  if (failing_ && !now && --retryIn_ > 0) return false;
  if ((!dirty_.empty() || clearAll_) && !writePending()) return false;
  if (checkpointWanted_ && db_) {
    checkpointWanted_ = false;
    checkpointNow(true);
  }
  return true;
}

bool PrefStore::flush() {
  waitForCheckpoint();
  if (readOnly_ || inMemory_) return true;
  checkpointWanted_ = false;  // this one is done here, now
  if (!commit(true) || !db_) return false;
  checkpointWanted_ = false;
  return checkpointNow(true);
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
