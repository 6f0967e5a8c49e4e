/*
 * Runs the game's SDL window: opens video, a GL 3.3 context, the renderer and audio, feeds input
 * to the engine, and shows and paces frames. Window::open builds these in dependency order and
 * gives the renderer and audio to the engine as systems, which the destructor takes back in
 * reverse. Each turn of the loop pollEvents turns SDL events into engine input, and present shows
 * the drawn frame, sleeps up to the frame cap and returns the seconds that passed. The two share
 * the Impl clocks: pollEvents stamps the last input and flags gaps in time, and present reads
 * both.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/back_buffer_copy.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace sl {

// Holds the SDL and GL handles and the loop's state. It has no destructor of its own, so the raw
// handles are released by hand, in the error paths of open and in ~Window.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Performance counter value at the end of the last present, after its sleep. Frame time is
  // measured from here.
  Uint64 last = 0;
  // Counter value of the last event that was not a window or quit event; present compares it with
  // now to detect idling.
  Uint64 lastInput = 0;
  // Set when the coming frame time would include a stall, such as a focus change. The next present
  // returns a nominal frame instead and clears it.
  bool skipNextDelta = false;
  bool offscreen = false;
  // The last state passed on to SDL's screen saver switch, kept so that SDL is called only on a
  // change.
  bool keepAwake = false;
  std::unique_ptr<Renderer> renderer;
  // Null when find offers no such copy for this window; present then swaps whole frames.
  std::unique_ptr<BackBufferCopy> backCopy;
  std::unique_ptr<AudioDevice> audio;
  // Open controllers by joystick instance id, which is what removal events carry.
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  // Gamepad state folded into the axes.
  float stickX = 0.0f, gas = 0.0f, brake = 0.0f;
  // Buttons that act as fully pressed triggers. They are kept apart from gas and brake so that
  // releasing a button falls back to the trigger's own position.
  bool padGas = false, padBrake = false;
};

namespace {

const char* const kInstallHint = "./scripts/install-deps.sh";

// Starts SDL video and tells through `offscreen` whether drawing is invisible. A driver requested
// as offscreen in the environment is accepted as it is. Otherwise an invisible driver counts as a
// failure, and the offscreen driver is tried only when allowOffscreen permits it.
bool startVideo(bool allowOffscreen, bool& offscreen) {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  offscreen = driver && std::strcmp(driver, "offscreen") == 0;
  std::string why;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
    // Without a display SDL quietly falls back to a driver that shows
    // nothing (offscreen, dummy): an open-ended run would then spin
    // invisibly on every core, so that counts as no display.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const bool invisible = chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
    if (!invisible || offscreen) return true;
    // Video has to be shut down first: SDL picks its driver at initialization, so the second
    // attempt below would otherwise keep this one.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    why = std::string("only the invisible ") + chosen + " driver is available";
  } else {
    why = SDL_GetError();
  }
  // With offscreen already requested, the failed attempt was the offscreen one, so there is
  // nothing left to fall back to.
  if (!allowOffscreen || offscreen) {
    log::error("No display for the window (" + why +
               "). Run it on a desktop, under xvfb-run (package xvfb, " + kInstallHint +
               "), with SDL_VIDEODRIVER=offscreen, or with --headless");
    return false;
  }
  log::warning("No display (" + why + "); drawing offscreen instead");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log::error(std::string("No display and no offscreen drawing either (") + SDL_GetError() +
               "). Install Mesa's EGL (libegl1, libgl1-mesa-dri) with " + kInstallHint + " or use --headless");
    return false;
  }
  offscreen = true;
  return true;
}

// Window pixels to the 1280x720 reference canvas, letterboxed like the UI.
glm::vec2 toCanvas(SDL_Window* win, float x, float y) {
  int w = 1, h = 1;
  SDL_GetWindowSize(win, &w, &h);
  // The smaller ratio makes the whole canvas fit, and the rest becomes equal bars. A 1920x1200
  // window gives min(1.5, 1.67) = 1.5 and bars of 60 at top and bottom, so (960, 600) maps to
  // (640, 360). A point in a bar lands outside the canvas: (0, 0) maps to (0, -40).
  float scale = std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);
  float ox = (static_cast<float>(w) - 1280.0f * scale) * 0.5f;
  float oy = (static_cast<float>(h) - 720.0f * scale) * 0.5f;
  return {(x - ox) / scale, (y - oy) / scale};
}

// Touch ids: the mouse is 0, fingers follow.
int fingerId(SDL_FingerID id) { return 1 + static_cast<int>(id & 0x3fffffff); }

}  // namespace

// Returns null, after a log line, when video, window or context fails, and null when the renderer
// cannot be created. Missing gamepads, vsync, PNG support or audio do not stop it.
std::unique_ptr<Window> Window::open(Engine& engine, const Options& options) {
#ifdef __GLIBC__
  // A software GL driver frees megabytes of binning memory every frame; by
  // default the heap then shrinks and grows back, page-faulting it all in
  // again. Keeping that much free heap costs nothing and about a millisecond
  // a frame less.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  auto impl = std::make_unique<Impl>();
  if (!startVideo(options.allowOffscreen, impl->offscreen)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::warning(std::string("Gamepads are not available: ") + SDL_GetError());
  }
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Real touches arrive as touches; don't let SDL double them as a mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen && !impl->offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
  if (!impl->window) {
    log::error(std::string("Cannot open the window: ") + SDL_GetError() + ". Check the display, or use --headless");
    // No Window exists yet to clean up, so what has been started is undone here. Once the Window
    // is constructed below, its destructor does this on an early return.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    log::error(std::string("No OpenGL 3.3 context (") + SDL_GetError() +
               "). The game needs OpenGL 3.3: install Mesa (libgl1-mesa-dri, libegl1) with " + kInstallHint +
               " or update the graphics driver");
    SDL_DestroyWindow(impl->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  // A refusal matters only if vsync was asked for; present's sleep limits the rate either way.
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
    log::info("No vsync here; the frame cap paces frames");
  }
  log::info(std::string("GL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + (impl->offscreen ? " (offscreen)" : ""));
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) log::warning(std::string("PNG support is missing: ") + IMG_GetError());
  screen::setTargetFrameRate(options.targetFps);
  // Takes over impl, so from here on the state is reached through w->impl_.
  auto w = std::unique_ptr<Window>(new Window(engine, std::move(impl), options));
  w->fullscreen_ = options.fullscreen && !w->impl_->offscreen;
  SDL_Window* sdlWindow = w->impl_->window;
  // The size callback asks SDL on each call, so it follows resizes. It gives pixels, which can
  // outnumber window units on a high-density display.
  w->impl_->renderer = Renderer::create(engine, [sdlWindow] {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh);
    return glm::ivec2(dw, dh);
  });
  if (!w->impl_->renderer) return nullptr;
  w->impl_->backCopy = BackBufferCopy::find(sdlWindow);
  if (w->impl_->backCopy) w->impl_->renderer->setWindowShowsPart(true);
  // The engine gets a plain pointer while the Window keeps ownership, so the system must be
  // removed from the engine before it is freed.
  engine.addSystem(w->impl_->renderer.get());
  if (options.audio) {
    w->impl_->audio = AudioDevice::open(engine);
    if (w->impl_->audio) engine.addSystem(w->impl_->audio.get());
  }
  // Both clocks start after setup, so loading time counts neither as the first frame's time nor as
  // idling.
  w->impl_->last = w->impl_->lastInput = SDL_GetPerformanceCounter();
  return w;
}

Window::Window(Engine& engine, std::unique_ptr<Impl> impl, const Options& options)
    : engine_(engine), impl_(std::move(impl)), options_(options) {}

// Systems leave the engine before they are freed, so it is not left with a dangling pointer. The
// renderer goes while the GL context still exists, and the context goes before its window. This
// also runs for a Window that open gave up on, hence the null checks.
Window::~Window() {
  if (impl_->audio) engine_.removeSystem(impl_->audio.get());
  impl_->audio.reset();
  if (impl_->renderer) engine_.removeSystem(impl_->renderer.get());
  impl_->renderer.reset();
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
  if (impl_->keepAwake) SDL_EnableScreenSaver();
  IMG_Quit();
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

Renderer* Window::renderer() const { return impl_->renderer.get(); }
// Null when the options turn audio off or no device could be opened.
AudioDevice* Window::audio() const { return impl_->audio.get(); }
bool Window::offscreen() const { return impl_->offscreen; }

bool Window::screenshot(const std::string& path) const {
  return impl_->renderer && impl_->renderer->saveScreenshot(path);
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

// Does nothing offscreen. fullscreen_ changes only when SDL succeeds, so the F11 toggle stays in
// step with the window, and the time spent switching is kept out of the frame time.
void Window::setFullscreen(bool on) {
  if (impl_->offscreen) return;
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::warning(std::string("Fullscreen is not available: ") + SDL_GetError());
    return;
  }
  fullscreen_ = on;
  impl_->skipNextDelta = true;
}

// Takes a raw SDL axis value and updates the engine's axes. Both triggers share the one Vertical
// axis, so their last values are remembered and combined on each change.
void Window::gamepadAxis(int axis, int value) {
  const float v = static_cast<float>(value) / 32767.0f;
  const float dead = 0.15f;
  auto shaped = [dead](float x) {
    const float a = std::abs(x);
    // Rescales what lies beyond the dead zone so that the output starts at 0 rather than jumping
    // to 0.15. Half deflection gives (0.5 - 0.15) / 0.85, about 0.41, and full deflection still
    // gives 1.
    return a < dead ? 0.0f : std::copysign((a - dead) / (1.0f - dead), x);
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: impl_->stickX = std::clamp(shaped(v), -1.0f, 1.0f); break;
    // The right stick tips the simulated phone.
    case SDL_CONTROLLER_AXIS_RIGHTX: engine_.input().setGamepadAxis("Tilt", shaped(v)); return;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: impl_->gas = std::clamp(v, 0.0f, 1.0f); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: impl_->brake = std::clamp(v, 0.0f, 1.0f); break;
    default: return;
  }
  Input& in = engine_.input();
  in.setGamepadAxis("Horizontal", impl_->stickX);
  // Gas minus brake, where a held button overrides its trigger. With A held, the right trigger at
  // 0.5 and the left at 0.25, the result is 1 - 0.25 = 0.75.
  in.setGamepadAxis("Vertical", std::max(impl_->gas, impl_->padGas ? 1.0f : 0.0f) -
                                    std::max(impl_->brake, impl_->padBrake ? 1.0f : 0.0f));
}

// Maps pad buttons to the key names the keyboard path also sends, so the game sees one kind of
// input.
void Window::gamepadButton(int button, bool down) {
  Input& in = engine_.input();
  auto key = [&](const char* name) {
    if (down) in.keyDown(name);
    else in.keyUp(name);
  };
  switch (button) {
    // Feeding the stored trigger value back through gamepadAxis recomputes Vertical with the new
    // button state and leaves the trigger position as it was, up to rounding.
    case SDL_CONTROLLER_BUTTON_A: impl_->padGas = down; gamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, static_cast<int>(impl_->gas * 32767)); break;
    case SDL_CONTROLLER_BUTTON_X: impl_->padBrake = down; gamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, static_cast<int>(impl_->brake * 32767)); break;
    case SDL_CONTROLLER_BUTTON_Y:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: key("N"); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: key("Space"); break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: key("Escape"); break;
    case SDL_CONTROLLER_BUTTON_START: key("P"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key("Left"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key("Right"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: key("Up"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key("Down"); break;
    default: break;
  }
}

// Drains the event queue and returns false once the window was closed or the engine asked to quit.
// Events queued behind a quit are still handled.
bool Window::pollEvents() {
  Input& in = engine_.input();
  SDL_Event ev;
  bool open = true;
  while (SDL_PollEvent(&ev)) {
    // Window events can come without anyone touching the game, so they do not end the idle state.
    if (ev.type != SDL_WINDOWEVENT && ev.type != SDL_QUIT) impl_->lastInput = SDL_GetPerformanceCounter();
    switch (ev.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
          in.pointerDown(0, toCanvas(impl_->window, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
          in.pointerUp(0, toCanvas(impl_->window, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        // Motion counts only with the left button held, so the pointer acts like a finger and
        // hovering is not reported.
        if ((ev.motion.state & SDL_BUTTON_LMASK) && ev.motion.which != SDL_TOUCH_MOUSEID) {
          in.pointerMove(0, toCanvas(impl_->window, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 1, h = 1;
        SDL_GetWindowSize(impl_->window, &w, &h);
        // SDL gives finger positions as fractions of the window, so they are scaled to window
        // units first: 0.5 in a 1280 wide window is 640.
        const glm::vec2 p = toCanvas(impl_->window, ev.tfinger.x * static_cast<float>(w), ev.tfinger.y * static_cast<float>(h));
        const int id = fingerId(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) in.pointerDown(id, p);
        else if (ev.type == SDL_FINGERUP) in.pointerUp(id, p);
        else in.pointerMove(id, p);
        break;
      }
      case SDL_KEYDOWN:
        // Skipping repeats before the F11 test keeps a held key from toggling fullscreen over and
        // over.
        if (ev.key.repeat) break;
        if (ev.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen_);
        in.keyDown(SDL_GetKeyName(ev.key.keysym.sym));
        break;
      case SDL_KEYUP: in.keyUp(SDL_GetKeyName(ev.key.keysym.sym)); break;
      case SDL_TEXTINPUT:
        if (UiSystem* ui = UiSystem::find(engine_)) ui->typeText(ev.text.text);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, but in the removal event it is an instance id. The pad
        // is therefore stored under the id read from its joystick.
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
          impl_->pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
          log::info(std::string("Gamepad: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed"));
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = impl_->pads.find(ev.cdevice.which); it != impl_->pads.end()) {
          SDL_GameControllerClose(it->second);
          impl_->pads.erase(it);
          // A pulled pad lets go of everything it held.
          for (int a : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
            gamepadAxis(a, 0);
          }
        }
        break;
      case SDL_CONTROLLERAXISMOTION: gamepadAxis(ev.caxis.axis, ev.caxis.value); break;
      case SDL_CONTROLLERBUTTONDOWN: gamepadButton(ev.cbutton.button, true); break;
      case SDL_CONTROLLERBUTTONUP: gamepadButton(ev.cbutton.button, false); break;
      case SDL_WINDOWEVENT:
        // Shown again, resized or uncovered: draw, whatever rests.
        if (impl_->renderer) impl_->renderer->redrawNext();
        // The loop may have stalled around these changes, and the gap should not reach the game as
        // one huge time step.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_RESTORED) {
          impl_->skipNextDelta = true;
        }
        break;
      default: break;
    }
  }
  if (screen::keepAwake() != impl_->keepAwake) {
    impl_->keepAwake = screen::keepAwake();
    if (impl_->keepAwake) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
  }
  return open && !engine_.platform().quitRequested();
}

// Fills the window with a plain colour only when there is no renderer to draw the frame.
void Window::clear() {
  if (impl_->renderer) return;
  glViewport(0, 0, drawableWidth(), drawableHeight());
  glClearColor(0.45f, 0.68f, 0.92f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Returns the seconds since the last present, sleep included. With `pace` false it does not sleep
// and does not feed the adaptive resolution.
double Window::present(bool pace) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  // Adaptive resolution judges the frame by its work: from the end of the
  // last pacing sleep to the frame drawn, without the swap, whose wait for
  // the display (vsync) would read as work. Only paced frames count: scripts
  // and benchmarks step the clock themselves and keep a fixed scale.
  // A frame the renderer found unchanged was not drawn: the window keeps
  // showing the last one, and a swap would show an undefined back buffer.
  const bool still = impl_->renderer && impl_->renderer->frameSkipped();
  const bool measure = pace && impl_->renderer && quality::adaptiveResolution() &&
                       quality::fixedResolutionScale() <= 0.0f && !impl_->skipNextDelta && !still;
  if (measure) {
    // Waits for the GPU, so the milliseconds reported include its drawing and not just the time to
    // submit commands.
    glFinish();
    impl_->renderer->frameDone(static_cast<double>(SDL_GetPerformanceCounter() - impl_->last) / freq * 1000.0);
  } else if (!still) {
    // Swapping an offscreen surface is a no-op that submits nothing: without
    // the flush a software driver would pile frames up undrawn.
    glFlush();
  }
  if (!still) {
    const glm::ivec4 box = impl_->renderer ? impl_->renderer->presentBox() : glm::ivec4(0);
    // A box without a positive z and w, including the zero one used when there is no renderer,
    // means a full swap.
    if (impl_->backCopy && box.z > 0 && box.w > 0) impl_->backCopy->show(box);
    else SDL_GL_SwapWindow(impl_->window);
  }
  int fps = screen::targetFrameRate();
  Uint64 now = SDL_GetPerformanceCounter();
  // Left alone for a while, a menu may draw less often.
  constexpr double kIdleAfter = 5.0;
  if (const int idle = screen::idleFrameRate();
      idle > 0 && static_cast<double>(now - impl_->lastInput) / freq > kIdleAfter) {
    // Idling can only lower the rate: a cap of 60 with an idle rate of 15 gives 15, and with no
    // cap the idle rate becomes the cap.
    fps = fps > 0 ? std::min(fps, idle) : idle;
  }
  const double target = fps > 0 ? 1.0 / fps : 0.0;
  double elapsed = static_cast<double>(now - impl_->last) / freq;
  if (pace && elapsed < target) {
    // SDL_Delay takes whole milliseconds, so the fraction is dropped: at 60 fps with 10.2 ms used,
    // 6.47 becomes a sleep of 6.
    SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
    // The sleep may end early or late, so the clock is read again and the real time is returned,
    // not the target.
    now = SDL_GetPerformanceCounter();
    elapsed = static_cast<double>(now - impl_->last) / freq;
  }
  // Set before the early return below, so a skipped gap does not show up in the following frame
  // either.
  impl_->last = now;
  if (impl_->skipNextDelta) {
    impl_->skipNextDelta = false;
    // Stands in for the measured time: one frame at the current cap, or 1/60 s without a cap.
    return target > 0 ? target : 1.0 / 60.0;
  }
  return elapsed;
}

// Blocks until the GL commands issued so far have completed.
void Window::finish() { glFinish(); }

}  // namespace sl
