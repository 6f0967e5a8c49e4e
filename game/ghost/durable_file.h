#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace game {

// A new file that is ours alone, its bytes synced to disk: never follows a
// link planted under the name, never writes into a file someone else opened.
// A stale file of the same name (a crash) is replaced once. False with `why`
// (path and reason) on any failure.
bool writeNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why);

// Bytes written to a file as they are made, through a buffer: a big file
// needs no copy of itself in memory, and each full buffer is already on its
// way to the disk while the next one is made, so the final sync has little
// left to wait for. The same room()/commit() cursor as a memory writer.
class FileSink {
 public:
  explicit FileSink(int fd);
  uint8_t* room(size_t n) {
    if (len_ + n > buf_.size()) drain(n);
    return buf_.data() + len_;
  }
  void commit(uint8_t* end) { len_ = static_cast<size_t>(end - buf_.data()); }
  // Writes what is buffered; false when any write failed (errno tells why).
  bool finish();
  bool ok() const { return ok_; }

 private:
  void drain(size_t need);
  int fd_;
  std::vector<uint8_t> buf_;
  size_t len_ = 0;
  off_t written_ = 0;
  bool ok_ = true;
  int error_ = 0;
};

// writeNewFile in two halves, so the syncs of several files overlap: the
// bytes written and already on their way to the disk, the file left open
// (-1 on failure)...
int startNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why);
// ...then waits until they are on the disk, and closes it.
bool finishNewFile(int fd, const std::filesystem::path& path, std::string& why);

// writeNewFile with the bytes made by `fill` (false from it fails the write).
bool writeNewFile(const std::filesystem::path& path, const std::function<bool(FileSink&)>& fill, std::string& why);

// Makes renames and creations in the folder durable.
void syncFolder(const std::filesystem::path& dir);

// The folder a file lives in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

}  // namespace game
