#include "engine/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace sl {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  Uint64 last = 0;
  bool skipNextDelta = false;
};

std::unique_ptr<Window> Window::open(Engine& engine, const Options& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    log::error(std::string("Cannot start video: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  auto impl = std::make_unique<Impl>();
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
  if (!impl->window) {
    log::error(std::string("Cannot open the window: ") + SDL_GetError());
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    log::error(std::string("Cannot create the GL context: ") + SDL_GetError());
    SDL_DestroyWindow(impl->window);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  impl->last = SDL_GetPerformanceCounter();
  log::info(std::string("GL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  auto w = std::unique_ptr<Window>(new Window(engine, std::move(impl), options));
  w->fullscreen_ = options.fullscreen;
  return w;
}

Window::Window(Engine& engine, std::unique_ptr<Impl> impl, const Options& options)
    : engine_(engine), impl_(std::move(impl)), options_(options) {}

Window::~Window() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void Window::setFullscreen(bool on) {
  SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  fullscreen_ = on;
}

namespace {
// Window pixels to the 1280x720 reference canvas, letterboxed like the UI.
glm::vec2 toCanvas(SDL_Window* win, int x, int y) {
  int w = 1, h = 1;
  SDL_GetWindowSize(win, &w, &h);
  float scale = std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);
  float ox = (static_cast<float>(w) - 1280.0f * scale) * 0.5f;
  float oy = (static_cast<float>(h) - 720.0f * scale) * 0.5f;
  return {(static_cast<float>(x) - ox) / scale, (static_cast<float>(y) - oy) / scale};
}
}  // namespace

bool Window::pollEvents() {
  Input& in = engine_.input();
  SDL_Event ev;
  bool open = true;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) in.pointerDown(0, toCanvas(impl_->window, ev.button.x, ev.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) in.pointerUp(0, toCanvas(impl_->window, ev.button.x, ev.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.state & SDL_BUTTON_LMASK) in.pointerMove(0, toCanvas(impl_->window, ev.motion.x, ev.motion.y));
        break;
      case SDL_KEYDOWN:
        if (ev.key.repeat) break;
        if (ev.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen_);
        in.keyDown(SDL_GetKeyName(ev.key.keysym.sym));
        break;
      case SDL_KEYUP: in.keyUp(SDL_GetKeyName(ev.key.keysym.sym)); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          impl_->skipNextDelta = true;
        }
        break;
      default: break;
    }
  }
  return open && !engine_.platform().quitRequested();
}

void Window::clear() {
  glViewport(0, 0, drawableWidth(), drawableHeight());
  glClearColor(0.45f, 0.68f, 0.92f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

double Window::present() {
  SDL_GL_SwapWindow(impl_->window);
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const double target = options_.targetFps > 0 ? 1.0 / options_.targetFps : 0.0;
  Uint64 now = SDL_GetPerformanceCounter();
  double elapsed = static_cast<double>(now - impl_->last) / freq;
  if (elapsed < target) {
    SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
    now = SDL_GetPerformanceCounter();
    elapsed = static_cast<double>(now - impl_->last) / freq;
  }
  impl_->last = now;
  if (impl_->skipNextDelta) {
    impl_->skipNextDelta = false;
    return target;
  }
  return elapsed;
}

}  // namespace sl
