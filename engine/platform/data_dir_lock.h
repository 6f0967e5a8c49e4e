#pragma once

#include <filesystem>
#include <string>

namespace sl {

// One game at a time per data folder: two instances would each keep their
// own copy of the store in memory and overwrite each other's progress key
// by key. An exclusive flock on "<folder>/stuntline.lock", held for the
// life of the object; the kernel lets go when the process dies, so a crash
// never leaves the folder locked.
class DataDirLock {
 public:
  enum class Result { Locked, HeldByAnother, Unavailable };

  DataDirLock() = default;
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  // Unavailable: the lock file cannot be made (a read-only folder, where no
  // two instances can overwrite anything either); `why` says what failed.
  Result acquire(const std::filesystem::path& folder, std::string& why);
  void release();
  bool held() const { return fd_ >= 0; }

  static constexpr const char* kFileName = "stuntline.lock";

 private:
  int fd_ = -1;
};

}  // namespace sl
