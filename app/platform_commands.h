#pragma once

#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace app {

// The script's "platform" commands for the simulated phone:
//   platform ad NETWORK ready|empty|skip|fail
//   platform remote NAME VALUE
//   platform device android|ios|desktop
//   platform game-service on|off|leaderboards|achievements
// Returns an error message, or empty on success.
std::string platformCommand(sl::Platform& platform, const std::vector<std::string>& args);

}  // namespace app
