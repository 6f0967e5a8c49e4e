#pragma once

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

  // The current scene and UI, drawn again offscreen at the window's size.
  PixelImage readPixels() const;
  // Writes the last drawn frame as PNG; false with a log line on failure.
  bool saveScreenshot(const std::string& path) const;

  // Draw statistics of the last frame.
  struct Stats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int64_t triangles = 0;  // every pass, shadows included
    int particles = 0;
    int camerasDrawn = 0;
  };
  const Stats& stats() const;

 private:
  struct Impl;
  Renderer(Engine& engine, std::unique_ptr<Impl> impl);
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
