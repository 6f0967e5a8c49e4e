#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "game/ghost/ghost_shot.h"
#include "game/ghost/ghost_shot1.h"

namespace game {

// Ghost files larger than this are refused unread (about 55 minutes of
// body frames at 60 fps).
inline constexpr size_t kGhostFileCap = 16u << 20;

// <folder>/<GhostName><level>, no extension.
std::filesystem::path ghostBodyFile(const std::filesystem::path& persistentFolder, std::string_view GhostName,
                                    int level);
// <folder>/<GhostName>Tyre<wheel><level>.
std::filesystem::path ghostWheelFile(const std::filesystem::path& persistentFolder, std::string_view GhostName,
                                     std::string_view wheel, int level);

// Logs "File Location: " and the path, then writes the list to a temporary
// file beside it and renames it over the old one, so a crash mid-write
// keeps the stored run. False (logged) on any I/O failure.
bool saveGhostFile(const std::filesystem::path& file, std::span<const GhostShot> shots);
bool saveGhostFile(const std::filesystem::path& file, std::span<const GhostShot1> shots);

// Logs "Loading Personal Ghost"; a missing file logs "No Ghost Found". False
// means no stored run: missing, unreadable or not a list of that record
// class (one log line with the offset and reason). `out` is empty then.
bool loadGhostFile(const std::filesystem::path& file, std::vector<GhostShot>& out);
bool loadGhostFile(const std::filesystem::path& file, std::vector<GhostShot1>& out);
// The same read without the player-ghost log lines, for other stored runs.
bool readGhostFile(const std::filesystem::path& file, std::vector<GhostShot>& out);
bool readGhostFile(const std::filesystem::path& file, std::vector<GhostShot1>& out);

// The whole file, or false when it is missing, unreadable or above the cap.
bool readFileCapped(const std::filesystem::path& file, size_t cap, std::vector<uint8_t>& out, std::string& why);

}  // namespace game
