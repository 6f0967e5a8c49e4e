#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"

namespace sl {

// An RGBA8 picture, top row first.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  glm::u8vec4 at(int x, int y) const;
};

// Draws the scene (every enabled camera, in depth order) and the UI over it,
// at the end of each frame. Needs a current GL 3.3 (or GLES 3.0) context:
// only the window creates one; headless runs never have a renderer.
class Renderer : public EngineSystem {
 public:
  // Size of the default framebuffer in pixels, asked every frame.
  using DrawableSize = std::function<glm::ivec2()>;

  // Null (with a log line naming what is missing) when the context is
  // unusable: below GL 3.3 or a shader that does not compile.
  static std::unique_ptr<Renderer> create(Engine& engine, DrawableSize size);
  ~Renderer() override;

  void onRender() override;

  // A window frame whose picture would equal the last one drawn is not
  // drawn again (and the window keeps showing it): a screen where nothing
  // moves costs almost nothing. Still redrawn now and then, in case.
  void setRestWhenStill(bool on);
  // The last onRender drew nothing new: there is nothing to present.
  bool frameSkipped() const;
  // The next frame is drawn even if nothing changed (the window was exposed).
  void redrawNext();
  // The window can show a box of its back buffer without a swap, and the
  // back buffer then keeps its picture: a small change is drawn straight
  // into it, only there, with no kept copy to carry over.
  void setWindowShowsPart(bool on);
  // How to show the frame just drawn: a box of the back buffer (GL's, from
  // the bottom left) shown without a swap, or all zeros for a swap.
  glm::ivec4 presentBox() const;

  // The current scene and UI, drawn again offscreen at the window's size.
  PixelImage readPixels() const;
  // Writes the last drawn frame as PNG; false with a log line on failure.
  bool saveScreenshot(const std::string& path) const;

  // The passes of a frame, in the order they are drawn.
  enum Pass { kShadowPass, kOpaquePass, kSkyPass, kTransparentPass, kParticlePass, kCompositePass, kUiPass, kPassCount };
  static const char* passName(int pass);

  // Draw statistics of the last frame.
  struct Stats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int64_t triangles = 0;  // every pass, shadows included
    int particles = 0;
    int camerasDrawn = 0;
    int programChanges = 0, materialChanges = 0, textureBinds = 0, vaoBinds = 0;
    glm::ivec2 sceneSize{0};  // the 3D view's pixels (before the composite)
    float skyShare = 0.0f;    // of the last camera's view, what its sky was drawn over
    struct PassStats {
      double ms = 0.0;       // profiling only: wall time
      double cpuMs = 0.0;    // and the CPU time of every thread (steadier on a busy machine)
      int64_t samples = -1;  // pixels that passed the depth test; profiling only, -1 unknown
      int drawCalls = 0;
      int64_t triangles = 0;
    };
    std::array<PassStats, kPassCount> passes{};
  };
  const Stats& stats() const;

  // Profiling: every pass is finished and timed on its own, and its pixels
  // are counted. Slows the frame down (no overlap between passes): for
  // benchmarks, never for play.
  void setProfiling(bool on);

  // The work time of the last finished frame, for adaptive resolution.
  void frameDone(double workMs);
  // The 3D view's resolution scale now (of the quality level's own scale).
  float resolutionScale() const;

 private:
  struct Impl;
  Renderer(Engine& engine, std::unique_ptr<Impl> impl);
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
