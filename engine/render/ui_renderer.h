#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/damage.h"

namespace sl {

class Engine;
class TextureCache;

// Draws every canvas over the 3D view: the 1280x720 reference canvas scaled
// into the target and letterboxed the way the window maps touches, so what
// is drawn is where it is hit. Needs a current GL context.
class UiRenderer {
 public:
  // Null with a log line when its shader does not build. A missing font
  // leaves labels undrawn (logged once) but draws everything else.
  static std::unique_ptr<UiRenderer> create(TextureCache& textures);
  ~UiRenderer();

  // Into the bound framebuffer of `size` pixels. With `clip` (pixels from
  // the top left: x0, y0, x1, y1), only what reaches into it is drawn: the
  // caller's scissor keeps the rest of the picture as it was.
  void draw(Engine& engine, glm::ivec2 size, const glm::vec4* clip = nullptr);
  // A hash of everything draw() would send to GL now, worked out without
  // drawing: equal hashes draw equal pictures. With `items`, each shape and
  // text is also listed there with the pixels it covers.
  uint64_t signature(Engine& engine, glm::ivec2 size, std::vector<DrawnItem>* items = nullptr);
  // Draws the UI through a kept layer into framebuffer `out`: drawn into
  // the layer only when `signature` differs from the one it holds, then laid
  // over `out` where the last signature's shapes and texts reach. For a UI
  // that stays put over a 3D view that moves (the garage's orbit).
  void drawKept(Engine& engine, glm::ivec2 size, uint64_t signature, unsigned out);
  int drawCalls() const;

 private:
  struct Impl;
  explicit UiRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
