/*
 * Stores the files of one run as a set, with a small text manifest deciding which version counts.
 * Writing puts each file and the manifest under temporary names that share a generation number,
 * syncs them, then renames the manifest first and the files after it. Checking compares each
 * listed file by size and checksum, and where one differs moves a matching temporary of the
 * manifest's generation into its place. Checksums are cached by path for the whole process, under
 * a mutex. The folder cleanup checks sets before it deletes leftovers, and must not overlap a
 * write in the same folder.
 */
#include "game/ghost/ghost_set.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include <zlib.h>

#include "engine/core/log.h"
#include "game/ghost/durable_file.h"
#include "game/ghost/ghost_file.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Sets of the first kind carry FNV-1a sums, still read; the second kind's
// CRC-32 costs a fifth of the time on the megabyte of a long run.
constexpr std::string_view kManifestMagicFnv = "stuntline ghost set 1";
constexpr std::string_view kManifestMagic = "stuntline ghost set 2";
constexpr std::string_view kManifestExt = ".set";
constexpr std::string_view kTempMark = ".new";  // then the generation's digits
// A manifest lists a handful of files; anything bigger is not one of ours.
constexpr size_t kManifestCap = 64 * 1024;
// Holds for writing and for parsing alike, so a manifest written here never lists more files than
// the parser takes.
constexpr size_t kMaxSetFiles = 64;

std::string errnoText() { return std::strerror(errno); }

enum class Sum : uint8_t { Fnv1a, Crc32 };

// An empty span is valid: the loop does not run and the start value is returned. With CRC-32 the
// result fits 32 bits and is widened, so both kinds share one field in the manifest.
uint64_t checksum(std::span<const uint8_t> bytes, Sum kind = Sum::Crc32) {
  if (kind == Sum::Crc32) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    for (size_t at = 0; at < bytes.size();) {
      // Passing the running crc back in makes the pieces add up to the sum of the whole: 2.5 GiB
      // goes through as 1, 1 and 0.5 GiB.
      const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
      crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
      at += n;
    }
    return crc;
  }
  uint64_t h = 14695981039346656037ull;
  // FNV-1a mixes the byte in before multiplying; with the two steps swapped, sums in existing
  // manifests would no longer match.
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The temporary sits beside its target, so the later rename stays within one folder. For
// generation 7, "a.bin" becomes "a.bin.new7", the pattern tidyGhostFolder looks for.
fs::path tempName(const fs::path& file, uint64_t gen) {
  fs::path t = file;
  t += std::string(kTempMark) + std::to_string(gen);
  return t;
}

struct Entry {
  std::string name;  // file name in the manifest's folder
  uint64_t size = 0;
  uint64_t sum = 0;
};

struct Manifest {
  // The default decides what new sets are written with; only parseManifest changes it, to follow
  // the first line of an existing manifest.
  Sum sum = Sum::Crc32;
  uint64_t gen = 0;
  std::vector<Entry> files;
};

// The layout has to stay in step with parseManifest: magic line, decimal generation, then one line
// per file with decimal size, hexadecimal sum and name. The last line ends in a newline too, which
// the parser requires.
std::string manifestText(const Manifest& m) {
  std::ostringstream out;
  out << (m.sum == Sum::Crc32 ? kManifestMagic : kManifestMagicFnv) << "\n" << m.gen << "\n";
  for (const Entry& e : m.files) out << e.size << " " << std::hex << e.sum << std::dec << " " << e.name << "\n";
  return out.str();
}

// The name is joined to the manifest's folder, so a slash or a dot name could lead elsewhere. A
// newline would split the manifest line, and a zero byte would end the path early in the C calls.
// Spaces are allowed.
bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.find('\n') == std::string_view::npos;
}

bool parseNumber(std::string_view s, uint64_t& out, int base = 10) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
  // The whole text must be used up: "12x" stops at the x and fails, as do an empty string, a sign
  // and a number too big for 64 bits.
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseManifest(std::string_view text, Manifest& m, std::string& why) {
  // Takes one line off the front of text. A rest without a newline is left where it is, so the
  // check after the loop can see it.
  auto line = [&text](std::string_view& out) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return false;
    out = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    return true;
  };
  std::string_view l;
  if (!line(l) || (l != kManifestMagic && l != kManifestMagicFnv)) {
    why = "not a ghost set manifest";
    return false;
  }
  m.sum = l == kManifestMagic ? Sum::Crc32 : Sum::Fnv1a;
  if (!line(l) || !parseNumber(l, m.gen)) {
    why = "bad generation";
    return false;
  }
  while (line(l)) {
    // Only the first two spaces separate fields, so the name may hold spaces itself. "120 1a2b my
    // file" gives size 120, sum 0x1a2b (6699) and the name "my file".
    size_t a = l.find(' ');
    size_t b = a == std::string_view::npos ? a : l.find(' ', a + 1);
    Entry e;
    if (b == std::string_view::npos || !parseNumber(l.substr(0, a), e.size) ||
        !parseNumber(l.substr(a + 1, b - a - 1), e.sum, 16) || !plainName(l.substr(b + 1))) {
      why = "bad file line";
      return false;
    }
    e.name = std::string(l.substr(b + 1));
    if (m.files.size() >= kMaxSetFiles) {
      why = "too many files";
      return false;
    }
    m.files.push_back(std::move(e));
  }
  // Text left over here is a last line without its newline. A manifest with no files is refused as
  // well, since it would pass as complete without checking anything.
  if (!text.empty() || m.files.empty()) {
    why = "cut short";
    return false;
  }
  return true;
}

enum class ReadManifest { Missing, Bad, Ok };

ReadManifest readManifest(const fs::path& path, Manifest& m) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to nowhere counts as present and is reported
  // as bad, not taken for a missing manifest.
  if (!fs::exists(fs::symlink_status(path, ec))) return ReadManifest::Missing;
  std::vector<uint8_t> bytes;
  std::string why;
  if (!readFileCapped(path, kManifestCap, bytes, why) ||
      !parseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), m, why)) {
    sl::log::warning("Ghost set " + path.string() + " unreadable (" + why + "); its files are read one by one");
    return ReadManifest::Bad;
  }
  return ReadManifest::Ok;
}

// Checksums by file version, so the recorders of one vehicle, each checking
// the whole set, read every file once.
struct Known {
  // Device, inode, size and modification time together stand for one version of the file; if one
  // of them changes, the cached sum is not used. The kind is compared too, because the two sums of
  // the same bytes differ.
  dev_t dev;
  ino_t ino;
  off_t size;
  int64_t mtimeNs;
  Sum kind;
  uint64_t sum;
};
// Held for the lookup and for the insertion, but not while a file is read, so a long read does not
// block other threads. Two threads may then read the same file and store the same sum.
std::mutex gKnownMutex;
std::unordered_map<std::string, Known> gKnown;

// Whether the file at path holds exactly what the entry says.
bool matches(const fs::path& path, const Entry& e, Sum kind) {
  struct stat st {};
  // The cheap tests come first: a wrong size settles it without reading. lstat makes a symbolic
  // link fail the regular file test, whatever it points to.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != e.size) {
    return false;
  }
  const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard lock(gKnownMutex);
    auto it = gKnown.find(path.string());
    if (it != gKnown.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && it->second.mtimeNs == mtime && it->second.kind == kind) {
      // A cached mismatch is an answer too, so a file that differs is not read again until it
      // changes.
      return it->second.sum == e.sum;
    }
  }
  std::vector<uint8_t> bytes;
  std::string why;
  // The size is compared again because the file may have changed between lstat and this read.
  if (!readFileCapped(path, kGhostFileCap, bytes, why) || bytes.size() != e.size) return false;
  const uint64_t sum = checksum(bytes, kind);
  std::lock_guard lock(gKnownMutex);
  gKnown[path.string()] = Known{st.st_dev, st.st_ino, st.st_size, mtime, kind, sum};
  return sum == e.sum;
}

// Counting up from the stored manifest gives the new temporaries names other than those of the set
// now in force. The upper bound leaves room to go on adding one without wrapping.
uint64_t nextGeneration(const fs::path& manifest) {
  Manifest old;
  std::error_code ec;
  if (fs::exists(manifest, ec)) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (readFileCapped(manifest, kManifestCap, bytes, why) &&
        parseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), old, why) &&
        old.gen < UINT64_MAX / 2) {
      return old.gen + 1;
    }
  }
  std::random_device rd;
  // With no usable manifest there is no number to follow, so a random one makes a clash with
  // leftover temporaries unlikely. It stays below 2^48, far under the bound above.
  return (static_cast<uint64_t>(rd()) << 16) ^ rd();
}

}  // namespace

fs::path ghostSetManifest(const fs::path& persistentFolder, std::string_view GhostName, int level) {
  return persistentFolder / (std::string(GhostName) + std::to_string(level) + std::string(kManifestExt));
}

bool writeGhostSet(const fs::path& manifest, std::span<const GhostSetFile> files) {
  const fs::path dir = folderOf(manifest);
  Manifest m;
  m.gen = nextGeneration(manifest);
  std::vector<fs::path> temps;
  std::vector<int> open;  // written, on their way to the disk, not yet synced
  std::string why;
  bool ok = !files.empty() && files.size() <= kMaxSetFiles;
  if (!ok) why = "a set needs 1 to " + std::to_string(kMaxSetFiles) + " files";
  for (const GhostSetFile& f : files) {
    if (!ok) break;
    const std::string name = f.path.filename().string();
    // All files must share the manifest's folder, because the manifest stores bare names and only
    // this one folder is synced.
    if (folderOf(f.path) != dir || !plainName(name)) {
      ok = false;
      why = f.path.string() + " is not beside its manifest";
      break;
    }
    temps.push_back(tempName(f.path, m.gen));
    const int fd = startNewFile(temps.back(), f.bytes, why);
    ok = fd >= 0;
    if (ok) open.push_back(fd);
    m.files.push_back(Entry{name, f.bytes.size(), checksum(f.bytes, m.sum)});
  }
  const fs::path manifestTemp = tempName(manifest, m.gen);
  if (ok) {
    const std::string text = manifestText(m);
    const int fd = startNewFile(manifestTemp, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), why);
    ok = fd >= 0;
    if (ok) open.push_back(fd);
  }
  // All their writebacks run at once, and the first sync's journal commit
  // carries every file's size, so the later syncs find little to wait for.
  for (size_t i = 0; i < open.size(); ++i) {
    // The descriptors line up with temps, and the manifest's comes last: with three files, 0 to 2
    // are the files and 3 is the manifest.
    const fs::path& path = i < temps.size() ? temps[i] : manifestTemp;
    // The loop goes on after a failure so that each open descriptor is still finished. These syncs
    // must come before the manifest's rename, or a crash could leave a manifest naming contents
    // that never reached the disk.
    if (!finishNewFile(open[i], path, why)) ok = false;
  }
  // The manifest's rename is the moment the new set counts; its folder sync
  // also makes the temporaries' names durable.
  if (ok && ::rename(manifestTemp.c_str(), manifest.c_str()) != 0) {
    ok = false;
    why = manifest.string() + ": " + errnoText();
  }
  if (!ok) {
    // Nothing has been renamed on this path, so removing the temporaries is enough to undo the
    // attempt.
    for (const fs::path& t : temps) ::unlink(t.c_str());
    ::unlink(manifestTemp.c_str());
    sl::log::warning("Cannot write ghost set " + manifest.string() + ": " + why + "; the stored run stays");
    return false;
  }
  syncFolder(dir);
  // From here on a crash is finished by the next reader (checkGhostSet puts
  // any temporary the manifest names in place), so these renames need no
  // sync of their own.
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
      sl::log::warning("Cannot put ghost file " + files[i].path.string() + " in place: " + errnoText() +
                       "; finished when the set is next read");
      return false;
    }
  }
  return true;
}

// May rename files, so it must not run while the same set is being written. A missing and an
// unreadable manifest give the same answer; only the unreadable one is logged.
GhostSetState checkGhostSet(const fs::path& manifest) {
  Manifest m;
  switch (readManifest(manifest, m)) {
    case ReadManifest::Missing:
    case ReadManifest::Bad:
      return GhostSetState::NoManifest;
    case ReadManifest::Ok:
      break;
  }
  const fs::path dir = folderOf(manifest);
  bool finished = false;
  for (const Entry& e : m.files) {
    const fs::path file = dir / e.name;
    if (matches(file, e, m.sum)) continue;
    const fs::path temp = tempName(file, m.gen);
    // The temporary is verified before it replaces anything. After a crash between the first and
    // second of three renames, file 0 matches in place and files 1 and 2 are moved in from their
    // temporaries.
    if (matches(temp, e, m.sum) && ::rename(temp.c_str(), file.c_str()) == 0) {
      finished = true;
      continue;
    }
    sl::log::warning("Ghost set " + manifest.string() + " is incomplete (" + e.name +
                     " is missing or differs); none of its files is used");
    return GhostSetState::Incomplete;
  }
  if (finished) {
    syncFolder(dir);
    sl::log::info("Ghost set " + manifest.string() + ": finished replacing it after an interruption");
  }
  return GhostSetState::Complete;
}

void tidyGhostFolder(const fs::path& persistentFolder) {
  std::error_code ec;
  std::vector<fs::path> manifests, temps;
  // Paths are collected first and acted on later, because the checks rename entries in the folder
  // being listed. A folder that cannot be opened ends the loop at once.
  for (fs::directory_iterator it(persistentFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > kManifestExt.size() && name.ends_with(kManifestExt)) manifests.push_back(it->path());
    // Digits must follow the last mark up to the end of the name: "a.set.new5" is a temporary,
    // while "a.new" and "a.newer" are left alone.
    const size_t mark = name.rfind(kTempMark);
    if (mark != std::string::npos && mark > 0 && mark + kTempMark.size() < name.size() &&
        name.find_first_not_of("0123456789", mark + kTempMark.size()) == std::string::npos) {
      temps.push_back(it->path());
    }
  }
  // Has to come before the deletions: a temporary may be the only copy of a file that a committed
  // manifest names.
  for (const fs::path& m : manifests) checkGhostSet(m);
  int removed = 0;
  for (const fs::path& t : temps) {
    // Renamed into place by the check above, or never committed.
    if (fs::exists(fs::symlink_status(t, ec)) && ::unlink(t.c_str()) == 0) ++removed;
  }
  if (removed > 0) {
    sl::log::info("Removed " + std::to_string(removed) + " unfinished ghost file(s) from " + persistentFolder.string());
  }
}

}  // namespace game
