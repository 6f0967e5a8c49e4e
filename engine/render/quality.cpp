/*
 * Keeps the process-wide quality and frame-rate choices in file-local variables and turns a
 * quality level into its set of render costs. Setters store a value and notify nobody; the
 * renderer asks for the settings again for each frame it draws, so a change takes effect there.
 * Nothing here locks.
 */
#include "engine/render/quality.h"

#include <algorithm>

namespace sl {
namespace quality {
namespace {
int g_level = kLow;
bool g_adaptive = true;
float g_fixedScale = 0.0f;
Multisample g_multisample = Multisample::kAuto;
TiledFilter g_tiledFilter = TiledFilter::kAuto;
}  // namespace

int level() { return g_level; }
void setLevel(int level) { g_level = level; }

Settings settings(int level) {
  Settings s;
  // Clamped for the lookup alone: a stored 7 gets HIGH's settings while level() still returns 7.
  // Fields a case doesn't set keep the struct's defaults, so MEDIUM has spot lights.
  switch (std::clamp(level, kLow, kHigh)) {
    case kLow:
      s.resolutionScale = 0.75f;
      s.shadows = false;
      s.particleScale = 0.35f;
      s.drawDistance = 220.0f;
      s.spotLights = false;
      s.minResolutionScale = 0.6f;
      s.trilinear = false;
      s.noiseLevel = 2;
      s.lightMeshes = true;
      s.compositeAtFullSize = false;
      s.tilesAtFullSize = true;
      break;
    case kMedium:
      s.resolutionScale = 1.0f;
      s.shadows = false;
      s.particleScale = 0.7f;
      s.drawDistance = 340.0f;
      s.minResolutionScale = 0.6f;
      s.bloom = 0.8f;
      // A size up from LOW's: the grain near the car stays as with mips.
      s.noiseLevel = 1;
      break;
    default:
      s.resolutionScale = 1.0f;
      s.shadows = true;
      // Must be above 0 along with the flag, or the renderer draws no shadows.
      s.shadowMapSize = 1536;
      s.particleScale = 1.0f;
      s.drawDistance = 500.0f;
      s.minResolutionScale = 0.7f;
      s.bloom = 1.0f;
      break;
  }
  return s;
}

Multisample multisample() { return g_multisample; }
void setMultisample(Multisample mode) { g_multisample = mode; }
TiledFilter tiledFilter() { return g_tiledFilter; }
void setTiledFilter(TiledFilter mode) { g_tiledFilter = mode; }

const char* name(int level) {
  switch (level) {
    case kLow: return "LOW";
    case kMedium: return "MEDIUM";
    case kHigh: return "HIGH";
    default: return "";
  }
}

bool adaptiveResolution() { return g_adaptive; }
void setAdaptiveResolution(bool on) { g_adaptive = on; }
float fixedResolutionScale() { return g_fixedScale; }
// Zero is tested before the clamp, which would otherwise turn "none" into 0.25. So 0.1 gives 0.25,
// 2 gives 1 and -1 gives 0.
void setFixedResolutionScale(float scale) { g_fixedScale = scale > 0.0f ? std::clamp(scale, 0.25f, 1.0f) : 0.0f; }

}  // namespace quality

namespace screen {
namespace {
int g_targetFps = 60;
int g_idleFps = 0;
bool g_keepAwake = false;
}  // namespace

int targetFrameRate() { return g_targetFps; }
// Kept unclamped; for 0 or less the renderer's adaptive resolution budgets for 60, about 16.7 ms a
// frame.
void setTargetFrameRate(int fps) { g_targetFps = fps; }
int idleFrameRate() { return g_idleFps; }
void setIdleFrameRate(int fps) { g_idleFps = fps; }
bool keepAwake() { return g_keepAwake; }
void setKeepAwake(bool on) { g_keepAwake = on; }

}  // namespace screen
}  // namespace sl
