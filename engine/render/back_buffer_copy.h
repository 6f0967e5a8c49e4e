#pragma once

#include <memory>

#include <glm/glm.hpp>

struct SDL_Window;

namespace sl {

// Shows part of a window's back buffer without a swap, so the back buffer
// keeps its picture and the next frame may draw only what changed into it.
// A software rasteriser pays a full-window pass for every copy of a kept
// frame into the window; this copies the changed box alone. Only where the
// window's context is GLX with Mesa's sub-buffer copy; elsewhere null.
class BackBufferCopy {
 public:
  static std::unique_ptr<BackBufferCopy> find(SDL_Window* window);
  virtual ~BackBufferCopy() = default;
  // box: x, y from the bottom left, width, height, in drawable pixels.
  virtual void show(glm::ivec4 box) = 0;
};

}  // namespace sl
