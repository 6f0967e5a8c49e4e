#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ghost/ghost_file.h"

namespace game {

// A shared ghost: the five files of one run (the body, then the wheels FL,
// FR, RL, RR), unchanged, in one file with the level, the vehicle, the run's
// length and the player's name. Layout in docs/ghost_archive.md.
struct GhostArchive {
  static constexpr size_t kFileCount = 5;
  static constexpr uint16_t kVersion = 1;
  static constexpr size_t kMaxVehicleBytes = 32;
  static constexpr size_t kMaxNameBytes = 96;
  static constexpr size_t kMaxFileNameBytes = 64;
  // Five ghost files at their cap and the header: nothing real is bigger.
  static constexpr size_t kCap = kFileCount * (kGhostFileCap + 128) + 512;

  int level = 0;
  std::string vehicle;     // the vehicle's name in the garage list
  float seconds = 0.0f;    // the body's first to last time mark
  std::string playerName;  // as the archive has it; show it only cleaned
  std::array<std::string, kFileCount> names;             // the files' names where they were made
  std::array<std::vector<uint8_t>, kFileCount> files;    // their bytes, unchanged
};

void writeGhostArchive(const GhostArchive& archive, std::vector<uint8_t>& out);

// Untrusted bytes: every length is checked against what is left and the
// caps, both checksums must match, the level must be 1..30 and the vehicle
// one of ours, each file must be named as our own file of that slot would be
// (names are checked, never used) and must read as a ghost list of its
// record class, all five with the same number of frames. False with `why`
// (a sentence for the player) otherwise; `out` is then unusable.
bool readGhostArchive(std::span<const uint8_t> bytes, GhostArchive& out, std::string& why);

// The player's own ghost of a level and vehicle, gathered from the data
// folder. False with `why` when there is none or a file does not read.
bool exportGhostArchive(const std::filesystem::path& folder, int level, std::string_view vehicle,
                        std::string_view playerName, GhostArchive& out, std::string& why);

// A rival ghost: one per level, beside (never over) the player's own.
//   <folder>/rivals/Rival<L> and RivalTyre<W><L>: ghost files, named like the player's own
//   <folder>/rivals/Rival<L>.info: vehicle, seconds and name
// all written as one ghost set (manifest Rival<L>.set).
inline constexpr std::string_view kRivalGhostName = "Rival";
std::filesystem::path rivalFolder(const std::filesystem::path& folder);
std::filesystem::path rivalInfoFile(const std::filesystem::path& folder, int level);

// Installs a checked archive as the rival of its level, replacing the last
// rival of that level as a whole. False (with `why`) when it could not be
// written; the old rival is then still whole.
bool installRivalGhost(const std::filesystem::path& folder, const GhostArchive& archive, std::string& why);

struct RivalInfo {
  std::string vehicle;
  std::string name;  // cleaned
  float seconds = 0.0f;
};
// The rival of a level: false when there is none or its set is not whole.
bool loadRivalInfo(const std::filesystem::path& folder, int level, RivalInfo& out);

// Text from elsewhere made fit to show: valid UTF-8 only, no control
// characters, no surrounding spaces, at most kMaxShownName characters.
inline constexpr size_t kMaxShownName = 20;
std::string cleanShownName(std::string_view text);

}  // namespace game
