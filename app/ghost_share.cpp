/*
 * Writes one of the player's ghosts to an archive file and installs such a file as a rival, both
 * without starting the game. Each command checks its input first, then locks the data folder and
 * keeps the lock until it returns, and only then reads or writes ghosts there. Messages go to
 * `out` or `err`, and the return value becomes the process exit code. Export replaces its target
 * in one rename; import reads and checks the archive before it creates or touches the folder.
 */
#include "app/ghost_share.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/data_dir_lock.h"
#include "engine/platform/platform.h"
#include "engine/store/pref_store.h"
#include "game/ghost/durable_file.h"
#include "game/ghost/ghost_archive.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_set.h"
#include "game/prefabs/vehicle_models.h"
#include "game/progress/pref_keys.h"

namespace app {
namespace {

namespace fs = std::filesystem;

fs::path dataFolder(const std::string& dataDir) {
  return dataDir.empty() ? sl::Platform::defaultDataDir() : fs::path(dataDir);
}

// A minus sign passes, so callers check the range themselves; a plus sign, spaces or trailing text
// do not.
bool wholeNumber(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The sizes are compared first so that std::equal stays within b, and the cast is needed because
// tolower takes no negative char values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A vehicle by its name (any case) or its index in the garage.
const game::VehicleModel* vehicleOf(const std::string& arg) {
  const auto& models = game::vehicleModels();
  int index = -1;
  // A number is only ever an index: one outside the list gives null and is not tried as a name.
  if (wholeNumber(arg, index)) return index >= 0 && index < static_cast<int>(models.size()) ? &models[index] : nullptr;
  for (const game::VehicleModel& v : models) {
    if (sameName(v.name, arg)) return &v;
  }
  return nullptr;
}

std::string vehicleList() {
  std::string s;
  const auto& models = game::vehicleModels();
  for (size_t i = 0; i < models.size(); ++i) s += (i ? ", " : "") + std::to_string(i) + " " + models[i].name;
  return s;
}

std::string secondsText(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(s));
  return buf;
}

// The game must not run on the folder meanwhile: it could be writing the
// same ghost set.
int lockFolder(sl::DataDirLock& lock, const fs::path& folder, std::ostream& err) {
  std::string why;
  // A lock that cannot be taken for other reasons does not stop the command; only another holder
  // does.
  if (lock.acquire(folder, why) == sl::DataDirLock::Result::HeldByAnother) {
    err << "Stuntline is running with the data folder " << folder.string() << "; close it first\n";
    return kShareFolderInUse;
  }
  return kShareOk;
}

}  // namespace

int exportGhost(const std::string& dataDir, const std::string& levelArg, const std::string& vehicleArg,
                const std::string& file, std::ostream& out, std::ostream& err) {
  int level = 0;
  if (!wholeNumber(levelArg, level) || level < 1 || level > 30) {
    err << "--export-ghost: the level must be a number from 1 to 30, not \"" << levelArg << "\"\n";
    return kShareBadArguments;
  }
  const game::VehicleModel* vehicle = vehicleOf(vehicleArg);
  if (!vehicle) {
    err << "--export-ghost: no vehicle \"" << vehicleArg << "\"; the vehicles are " << vehicleList() << "\n";
    return kShareBadArguments;
  }
  const fs::path folder = dataFolder(dataDir);
  std::error_code ec;
  // Export needs a ghost that is already there, so a missing folder is refused and not created as
  // in importGhost.
  if (!fs::is_directory(folder, ec)) {
    err << "--export-ghost: there is no data folder " << folder.string() << "\n";
    return kShareRefused;
  }
  sl::DataDirLock lock;
  if (int code = lockFolder(lock, folder, err)) return code;

  std::string name;
  {
    // The store is opened read-only and only for this block. Without it the name stays empty and
    // the ghost is exported unnamed.
    sl::PrefStore store;
    if (fs::exists(folder / "prefs.sqlite", ec) &&
        store.open((folder / "prefs.sqlite").string(), sl::PrefStore::Access::ReadOnly)) {
      name = store.getString(game::keys::PlayerName);
    }
  }
  game::GhostArchive archive;
  std::string why;
  if (!game::exportGhostArchive(folder, level, vehicle->name, name, archive, why)) {
    err << "--export-ghost: " << why << "\n";
    return kShareRefused;
  }
  std::vector<uint8_t> bytes;
  game::writeGhostArchive(archive, bytes);

  // Beside the target, then renamed over it: a cut-off export leaves
  // nothing that looks whole.
  fs::path tmp = file;
  // += adds text without a separator, so "a.ghost" becomes "a.ghost.tmp1234" in the same folder,
  // where rename can replace the target in one step. The process id keeps two exports from sharing
  // a file.
  tmp += ".tmp" + std::to_string(::getpid());
  if (!game::writeNewFile(tmp, bytes, why) || ::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    err << "--export-ghost: cannot write " << file << (why.empty() ? "" : ": " + why) << "\n";
    return kShareWriteFailed;
  }
  // Comes after the rename, since it is the folder's entry that has just changed.
  game::syncFolder(game::folderOf(file));
  out << "Exported the ghost of level " << level << " with the " << vehicle->name << " ("
      << secondsText(archive.seconds) << (archive.playerName.empty() ? "" : ", " + archive.playerName) << ") to "
      << file << "\n";
  return kShareOk;
}

int importGhost(const std::string& dataDir, const std::string& file, std::ostream& out, std::ostream& err) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!game::readFileCapped(file, game::GhostArchive::kCap, bytes, why)) {
    err << "--import-ghost: refused " << file << ": " << why << "; nothing was installed\n";
    return kShareRefused;
  }
  game::GhostArchive archive;
  if (!game::readGhostArchive(bytes, archive, why)) {
    err << "--import-ghost: refused " << file << ": " << why << "; nothing was installed\n";
    return kShareRefused;
  }
  const fs::path folder = dataFolder(dataDir);
  std::error_code ec;
  // Only a folder made just now gets owner-only access; one that exists keeps its mode.
  if (!fs::exists(folder, ec) && fs::create_directories(folder, ec)) ::chmod(folder.c_str(), 0700);
  sl::DataDirLock lock;
  if (int code = lockFolder(lock, folder, err)) return code;
  // Needs the lock: the game could be writing in that folder otherwise.
  game::tidyGhostFolder(game::rivalFolder(folder));
  if (!game::installRivalGhost(folder, archive, why)) {
    err << "--import-ghost: " << why << "\n";
    return kShareWriteFailed;
  }
  const std::string name = game::cleanShownName(archive.playerName);
  out << "Installed the ghost of " << (name.empty() ? "an unnamed player" : name) << " (level " << archive.level
      << ", " << archive.vehicle << ", " << secondsText(archive.seconds) << ") as the rival of level "
      << archive.level << "\n";
  return kShareOk;
}

}  // namespace app
