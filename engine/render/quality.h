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
  // How far adaptive resolution may take the 3D view's scale down.
  float minResolutionScale = 0.6f;
  bool shadows = false;
  int shadowMapSize = 0;
  float particleScale = 1.0f;  // of each system's particle budget
  float drawDistance = 400.0f;  // metres; far plane and culling
  // Multisampling, where the GL driver runs on a GPU (see multisample()):
  // there the resolve is nearly free. A software rasteriser pays for every
  // sample (2x more than doubled a frame's work) and gets the edge filter.
  int msaaSamples = 4;
  // An edge filter (FXAA) in the composite pass, for a scene that is not
  // multisampled, and glow on emissive parts (0 off).
  bool antiAlias = true;
  float bloom = 0.0f;
  // Whether a full-size 3D view goes through the composite for them. Off at
  // LOW: on a software rasteriser that extra pass over every pixel costs
  // 40 % or more of a LOW frame.
  bool compositeAtFullSize = true;
  // Where that is off, a full-size view on a software rasteriser still has
  // its edges filtered in place, by tiles, where TiledFilter takes them
  // (kOff: the whole pass instead): only the tiles with an edge are drawn
  // twice, on any number of threads.
  bool tilesAtFullSize = false;
  bool trilinear = true;  // textures blend two mip levels
  // Above -1, soft noise surfaces (asphalt, snow, grass...) read only this
  // mip level of theirs: a software rasteriser spends more on choosing a
  // level per pixel than on the filtering, and a small level stays in its
  // cache. Noise shows no pattern to shimmer; stripes and checks keep mips.
  int noiseLevel = -1;
  // Renderers with a light stand-in draw it (a software rasteriser shades
  // every vertex on the main thread, before any pixel is drawn).
  bool lightMeshes = false;
  // Spot lights (headlights) shade every lit pixel: worth it from MEDIUM.
  bool spotLights = true;
};
Settings settings(int level);
inline Settings current() { return settings(level()); }

// Whether msaaSamples apply: kAuto on a GPU only (the renderer tells by the
// GL driver's name); tests force either.
enum class Multisample { kAuto, kOff, kOn };
Multisample multisample();
void setMultisample(Multisample mode);

// A full-size view that a level filters or lets glow, on a software
// rasteriser: copied out as it is and drawn again only in the tiles with an
// edge or a glow (less CPU, but the copy waits for the view to be drawn),
// or all of it in one pass. kAuto takes the tiles at LOW, and at every level
// where the rasteriser has at most four threads, whose CPU time is then what
// a frame waits for; tests force either.
enum class TiledFilter { kAuto, kOff, kOn };
TiledFilter tiledFilter();
void setTiledFilter(TiledFilter mode);

// "LOW", "MEDIUM", "HIGH"; empty for other values.
const char* name(int level);

// Adaptive resolution: the 3D view's scale follows the frame time (the
// player can turn it off). A fixed scale wins over it: scripts, screenshots
// and tests set one so that what they draw does not depend on the machine.
bool adaptiveResolution();
void setAdaptiveResolution(bool on);
// 0 (the default) for none; else clamped to [0.25, 1].
float fixedResolutionScale();
void setFixedResolutionScale(float scale);

}  // namespace quality

// Target frame rate and screen sleep: process-wide settings the window honours.
namespace screen {

int targetFrameRate();
// 0 or less: as fast as the display allows.
void setTargetFrameRate(int fps);
// A lower rate once no input has come for a while (a menu left alone);
// 0, the default, for none.
int idleFrameRate();
void setIdleFrameRate(int fps);
// The phone's "never sleep": the desktop keeps its screen saver away.
bool keepAwake();
void setKeepAwake(bool on);

}  // namespace screen
}  // namespace sl
