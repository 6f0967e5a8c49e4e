#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

// The level clock's label for `mytime` seconds left, as the driving screen
// shows it: " 1:23" above a minute, " 45 Sec" up to one, and nothing new at
// or below zero (the label keeps its last text).
std::optional<std::string> clockLabel(float mytime);

// Seconds as whole milliseconds, halves away from zero, as a time span is
// built from seconds.
int64_t toMilliseconds(double seconds);

// The standard text of a time span of that many milliseconds:
// [-][d.]hh:mm:ss[.fffffff].
std::string timeSpanText(int64_t milliseconds);

}  // namespace game
