/*
 * Moves ghost lists between memory and disk for both frame classes. A save streams the list into a
 * temporary file, renames that over the target and then syncs the folder; a load reads the whole
 * file under a size cap and hands the bytes to the list reader. The overloads at the end only
 * choose the frame type, and the templates above them do the work, logging a failure and returning
 * false.
 */
#include "game/ghost/ghost_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "game/ghost/durable_file.h"
#include "game/ghost/ghost_list.h"

namespace game {
namespace {

// Call it right after the failing call, since a later library call may change errno.
std::string errnoText() { return std::strerror(errno); }

// Temporary file in the same folder (rename is atomic only within one file
// system), flushed to disk before it replaces the old file. The list goes
// into the file as it is made.
template <class Shot>
bool replaceFile(const std::filesystem::path& file, std::span<const Shot> shots) {
  std::filesystem::path tmp = file;
  // Appends to the file name itself: Rival7 becomes Rival7.tmp in the same folder.
  tmp += ".tmp";
  std::string why;
  // The lambda holds a view, not a copy, of the frames, and returns false when the sink reports a
  // failure.
  bool ok = writeNewFile(tmp, [shots](FileSink& sink) { return writeGhostList(shots, sink); }, why);
  if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
    ok = false;
    // The errno text is taken before the unlink below can overwrite it.
    why = file.string() + ": " + errnoText();
  }
  // On either failure the old file has not been touched, so dropping the temporary file is all the
  // cleanup needed.
  if (!ok) {
    ::unlink(tmp.c_str());
    sl::log::warning("Cannot write ghost file " + why);
    return false;
  }
  // The rename is a change to the folder, so the folder needs its own flush to keep it after a
  // power loss.
  syncFolder(folderOf(file));
  return true;
}

template <class Shot>
bool save(const std::filesystem::path& file, std::span<const Shot> shots) {
  sl::log::info("File Location: " + file.string());
  return replaceFile(file, shots);
}

template <class Shot>
bool read(const std::filesystem::path& file, std::vector<Shot>& out) {
  // Cleared first, so that a file that cannot be read leaves no frames of an earlier load behind.
  out.clear();
  std::vector<uint8_t> bytes;
  std::string why;
  if (!readFileCapped(file, kGhostFileCap, bytes, why)) {
    sl::log::warning("Ghost file " + file.string() + " unreadable: " + why);
    return false;
  }
  sl::nrbf::ReadError error;
  if (!readGhostList(bytes, out, error)) {
    sl::log::warning("Ghost file " + file.string() + " unreadable at offset " + std::to_string(error.offset) + ": " +
                     error.reason);
    return false;
  }
  return true;
}

template <class Shot>
bool load(const std::filesystem::path& file, std::vector<Shot>& out) {
  out.clear();
  sl::log::info("Loading Personal Ghost");
  std::error_code ec;
  // With an error code this call reports trouble as false instead of throwing.
  if (!std::filesystem::exists(file, ec)) {
    sl::log::info("No Ghost Found");
    return false;
  }
  return read(file, out);
}

}  // namespace

std::filesystem::path ghostBodyFile(const std::filesystem::path& persistentFolder, std::string_view GhostName,
                                    int level) {
  // For example "Rival" and level 7 give Rival7.
  return persistentFolder / (std::string(GhostName) + std::to_string(level));
}

std::filesystem::path ghostWheelFile(const std::filesystem::path& persistentFolder, std::string_view GhostName,
                                     std::string_view wheel, int level) {
  // For example "Rival", "FL" and level 7 give RivalTyreFL7.
  return persistentFolder / (std::string(GhostName) + "Tyre" + std::string(wheel) + std::to_string(level));
}

bool saveGhostFile(const std::filesystem::path& file, std::span<const GhostShot> shots) { return save(file, shots); }
bool saveGhostFile(const std::filesystem::path& file, std::span<const GhostShot1> shots) { return save(file, shots); }
bool loadGhostFile(const std::filesystem::path& file, std::vector<GhostShot>& out) { return load(file, out); }
bool loadGhostFile(const std::filesystem::path& file, std::vector<GhostShot1>& out) { return load(file, out); }
bool readGhostFile(const std::filesystem::path& file, std::vector<GhostShot>& out) { return read(file, out); }
bool readGhostFile(const std::filesystem::path& file, std::vector<GhostShot1>& out) { return read(file, out); }

bool readFileCapped(const std::filesystem::path& file, size_t cap, std::vector<uint8_t>& out, std::string& why) {
  // Non-blocking: a FIFO planted under the name must not hang the game.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = errnoText();
    return false;
  }
  // The open descriptor is examined, not the path, so the checks apply to the very file that is
  // read below.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(fd);
    return false;
  }
  // Checked before the resize, so the file's size cannot force a larger allocation than the cap. A
  // size equal to the cap passes.
  if (static_cast<uint64_t>(st.st_size) > cap) {
    why = "size " + std::to_string(st.st_size) + " exceeds the cap of " + std::to_string(cap);
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // One read may return fewer bytes than asked. An interrupted call is repeated; an error or an
  // early end of file leaves the loop with `got` short. An empty file skips the loop and succeeds.
  while (got < out.size()) {
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  if (got != out.size()) {
    why = "short read";
    return false;
  }
  return true;
}

}  // namespace game
