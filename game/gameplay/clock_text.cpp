#include "game/gameplay/clock_text.h"

#include <cmath>
#include <cstdio>

namespace game {

int64_t toMilliseconds(double seconds) {
  double ms = seconds * 1000.0;
  return static_cast<int64_t>(ms >= 0 ? ms + 0.5 : ms - 0.5);
}

std::string timeSpanText(int64_t milliseconds) {
  std::string out;
  uint64_t ms = milliseconds < 0 ? static_cast<uint64_t>(-milliseconds) : static_cast<uint64_t>(milliseconds);
  if (milliseconds < 0) out += '-';
  const uint64_t days = ms / 86'400'000;
  const unsigned h = static_cast<unsigned>(ms / 3'600'000 % 24);
  const unsigned m = static_cast<unsigned>(ms / 60'000 % 60);
  const unsigned s = static_cast<unsigned>(ms / 1000 % 60);
  const unsigned frac = static_cast<unsigned>(ms % 1000);
  char buf[64];
  if (days > 0) {
    std::snprintf(buf, sizeof buf, "%llu.", static_cast<unsigned long long>(days));
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, m, s);
  out += buf;
  if (frac != 0) {
    std::snprintf(buf, sizeof buf, ".%07u", frac * 10000);
    out += buf;
  }
  return out;
}

std::optional<std::string> clockLabel(float mytime) {
  if (!(mytime > 0.0f)) return std::nullopt;
  const int64_t ms = toMilliseconds(mytime);
  // The pieces of "hh:mm:ss" the label shows, built without the whole text
  // so a frame allocates nothing: the last minute digit and the seconds
  // above a minute, else the seconds.
  const unsigned m = static_cast<unsigned>(ms / 60'000 % 60);
  const unsigned s = static_cast<unsigned>(ms / 1000 % 60);
  // Digits by hand: this runs every frame, and printf's parsing cost more
  // than the rest of the clock.
  const char tens = static_cast<char>('0' + s / 10), ones = static_cast<char>('0' + s % 10);
  if (ms > 60'000) return std::string{' ', static_cast<char>('0' + m % 10), ':', tens, ones};
  return std::string{' ', tens, ones, ' ', 'S', 'e', 'c'};
}

}  // namespace game
