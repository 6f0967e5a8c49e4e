#pragma once

#include <ostream>
#include <string>

namespace app {

// --export-ghost LEVEL VEHICLE FILE: the player's own ghost of that level
// and vehicle (a name or a garage index) into one archive file.
int exportGhost(const std::string& dataDir, const std::string& level, const std::string& vehicle,
                const std::string& file, std::ostream& out, std::ostream& err);
// --import-ghost FILE: a checked archive installed as the rival of its level.
int importGhost(const std::string& dataDir, const std::string& file, std::ostream& out, std::ostream& err);

// Exit codes of the two commands.
inline constexpr int kShareOk = 0;
inline constexpr int kShareBadArguments = 2;
inline constexpr int kShareFolderInUse = 3;
inline constexpr int kShareRefused = 4;
inline constexpr int kShareWriteFailed = 5;

}  // namespace app
