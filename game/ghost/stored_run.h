#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "game/ghost/ghost_shot.h"
#include "game/ghost/ghost_shot1.h"

namespace game {

// A whole stored run read outside a level attempt (the replay viewer, the
// rival ghost): the body's frames and each wheel's, FL, FR, RL, RR.
struct StoredRun {
  std::vector<GhostShot> body;
  std::array<std::vector<GhostShot1>, 4> wheels;

  size_t frames() const { return body.size(); }
};

// Whether the ghost of a name and level is there to play: the body file
// exists and its set is not half replaced. Reads no frames.
bool storedRunExists(const std::filesystem::path& folder, std::string_view ghostName, int level);

// Reads the set's files. False (logged) when the body is missing or
// unreadable or the set is not whole; a missing or unreadable wheel file
// leaves that wheel without frames.
bool loadStoredRun(const std::filesystem::path& folder, std::string_view ghostName, int level, StoredRun& out);

}  // namespace game
