#include "engine/render/quality.h"

#include <algorithm>

namespace sl {
namespace quality {
namespace {
int g_level = kLow;
}

int level() { return g_level; }
void setLevel(int level) { g_level = level; }

Settings settings(int level) {
  Settings s;
  switch (std::clamp(level, kLow, kHigh)) {
    case kLow:
      s.resolutionScale = 0.75f;
      s.shadows = false;
      s.particleScale = 0.35f;
      s.drawDistance = 220.0f;
      break;
    case kMedium:
      s.resolutionScale = 1.0f;
      s.shadows = false;
      s.particleScale = 0.7f;
      s.drawDistance = 340.0f;
      break;
    default:
      s.resolutionScale = 1.0f;
      s.shadows = true;
      s.shadowMapSize = 1536;
      s.particleScale = 1.0f;
      s.drawDistance = 500.0f;
      s.msaaSamples = 0;
      break;
  }
  return s;
}

const char* name(int level) {
  switch (level) {
    case kLow: return "LOW";
    case kMedium: return "MEDIUM";
    case kHigh: return "HIGH";
    default: return "";
  }
}

}  // namespace quality

namespace screen {
namespace {
int g_targetFps = 60;
bool g_keepAwake = false;
}  // namespace

int targetFrameRate() { return g_targetFps; }
void setTargetFrameRate(int fps) { g_targetFps = fps; }
bool keepAwake() { return g_keepAwake; }
void setKeepAwake(bool on) { g_keepAwake = on; }

}  // namespace screen
}  // namespace sl
