#pragma once

namespace sl {

// The platform's graphics quality-level index: one process-wide value, 0
// LOW, 1 MEDIUM, 2 HIGH. Any int may be set (the game stores what it gets);
// the settings of the nearest level in 0..2 apply.
namespace quality {

inline constexpr int kLow = 0;
inline constexpr int kMedium = 1;
inline constexpr int kHigh = 2;

int level();
void setLevel(int level);

// What a level costs.
struct Settings {
  float resolutionScale = 1.0f;  // of the drawable size, for the 3D view
  bool shadows = false;
  int shadowMapSize = 0;
  float particleScale = 1.0f;  // of each system's particle budget
  float drawDistance = 400.0f;  // metres; far plane and culling
  int msaaSamples = 0;
};
Settings settings(int level);
inline Settings current() { return settings(level()); }

// "LOW", "MEDIUM", "HIGH"; empty for other values.
const char* name(int level);

}  // namespace quality

// Target frame rate and screen sleep: process-wide settings the window honours.
namespace screen {

int targetFrameRate();
// 0 or less: as fast as the display allows.
void setTargetFrameRate(int fps);
// The phone's "never sleep": the desktop keeps its screen saver away.
bool keepAwake();
void setKeepAwake(bool on);

}  // namespace screen
}  // namespace sl
