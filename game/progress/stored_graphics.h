#pragma once

#include <string_view>

namespace game {

// The stored "Graphics" brought into the quality levels: a value outside
// them would run a settings panel's arrows off the end (and overflow at
// INT_MAX), so the nearest level is shown, with a line naming `who`.
int storedGraphics(std::string_view who);

}  // namespace game
