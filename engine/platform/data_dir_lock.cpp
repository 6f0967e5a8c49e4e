#include "engine/platform/data_dir_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sl {

DataDirLock::~DataDirLock() { release(); }

DataDirLock::Result DataDirLock::acquire(const std::filesystem::path& folder, std::string& why) {
  release();
  const std::filesystem::path file = folder / kFileName;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // An existing lock file in a folder we may only read still locks.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = file.string() + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    why = file.string() + ": " + (busy ? std::string("held by another process") : std::strerror(errno));
    ::close(fd);
    return busy ? Result::HeldByAnother : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Locked;
}

void DataDirLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

}  // namespace sl
