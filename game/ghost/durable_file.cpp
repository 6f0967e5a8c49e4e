#include "game/ghost/durable_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace game {
namespace {

// Buffers of this size leave for the disk one by one while a file is made.
constexpr size_t kSinkBuffer = 256 * 1024;

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Creates path for writing, replacing a stale file of that name once.
int createNew(const std::filesystem::path& path, std::string& why) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) why = path.string() + ": " + std::strerror(errno);
  return fd;
}

// The data and what finding it needs (size, blocks) reach the disk; a new
// file's times are not worth a wait.
bool syncAndClose(int fd, bool ok, const std::filesystem::path& path, std::string& why) {
  ok = ok && ::fdatasync(fd) == 0;
  if (!ok && why.empty()) why = path.string() + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = path.string() + ": " + std::strerror(errno);
  }
  return ok;
}

}  // namespace

FileSink::FileSink(int fd) : fd_(fd), buf_(kSinkBuffer) {}

void FileSink::drain(size_t need) {
  if (ok_ && len_ > 0) {
    ok_ = writeAll(fd_, buf_.data(), len_);
    if (!ok_) error_ = errno;
    // Start the writeback now; the sync at the end waits for what is left.
    if (ok_) ::sync_file_range(fd_, written_, static_cast<off_t>(len_), SYNC_FILE_RANGE_WRITE);
    written_ += static_cast<off_t>(len_);
  }
  len_ = 0;
  if (need > buf_.size()) buf_.resize(need);
}

bool FileSink::finish() {
  drain(0);
  if (!ok_) errno = error_;
  return ok_;
}

bool writeNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why) {
  int fd = createNew(path, why);
  if (fd < 0) return false;
  return syncAndClose(fd, writeAll(fd, bytes.data(), bytes.size()), path, why);
}

int startNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why) {
  int fd = createNew(path, why);
  if (fd < 0) return -1;
  if (!writeAll(fd, bytes.data(), bytes.size())) {
    why = path.string() + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return fd;
}

bool finishNewFile(int fd, const std::filesystem::path& path, std::string& why) {
  return syncAndClose(fd, true, path, why);
}

bool writeNewFile(const std::filesystem::path& path, const std::function<bool(FileSink&)>& fill, std::string& why) {
  int fd = createNew(path, why);
  if (fd < 0) return false;
  FileSink sink(fd);
  bool ok = fill(sink);
  if (!ok && sink.ok()) {
    why = path.string() + ": its contents could not be made";
  } else {
    ok = sink.finish();
  }
  return syncAndClose(fd, ok, path, why);
}

void syncFolder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace game
