/*
 * Picks a way to copy part of the back buffer to the window, or returns null when the build or the
 * running context lacks it. find reads the GLX context that is current, so call it once the
 * window's context has been made current. The object it returns keeps that display and drawable
 * for its later copies and owns neither.
 */
#include "engine/render/back_buffer_copy.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define SL_BACK_BUFFER_COPY_GLX 1
#endif

namespace sl {

#ifdef SL_BACK_BUFFER_COPY_GLX
namespace {

class GlxCopy : public BackBufferCopy {
 public:
  GlxCopy(Display* display, GLXDrawable drawable) : display_(display), drawable_(drawable) {}
  void show(glm::ivec4 box) override {
    if (box.z <= 0 || box.w <= 0) return;
    // GLX also counts from the bottom left, so the box needs no flipping.
    glXCopySubBufferMESA(display_, drawable_, box.x, box.y, box.z, box.w);
  }

 private:
  Display* display_;
  GLXDrawable drawable_;
};

}  // namespace
#endif

std::unique_ptr<BackBufferCopy> BackBufferCopy::find(SDL_Window* window) {
#ifdef SL_BACK_BUFFER_COPY_GLX
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query, and the query fails without it.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // SDL may have made an EGL context even on X11: then there is no GLX one.
  if (!info.info.x11.display || !epoxy_has_glx(info.info.x11.display) || !glXGetCurrentContext()) return nullptr;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  // The extension belongs to a display and screen, so having GLX alone is not enough.
  if (!display || !drawable || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) {
    return nullptr;
  }
  return std::make_unique<GlxCopy>(display, drawable);
#else
  (void)window;
  return nullptr;
#endif
}

}  // namespace sl
