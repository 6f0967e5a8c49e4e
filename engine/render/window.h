#pragma once

#include <memory>
#include <string>

namespace sl {

class AudioDevice;
class Engine;
class Renderer;

// The desktop window: SDL2 with an OpenGL 3.3 core context, the renderer
// and the sound device. Feeds the engine's input layer (keys by name, the
// mouse and real touches as touches in reference-canvas coordinates, the
// gamepad as axes and keys, simulated tilt) and paces frames.
class Window {
 public:
  struct Options {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int targetFps = 60;
    bool audio = true;
    // With no display, draw offscreen instead of giving up (bounded runs
    // that only take screenshots).
    bool allowOffscreen = false;
    std::string title = "Stuntline";
  };

  // Null, with a log line naming what is missing and how to get it, when
  // there is no display or no usable OpenGL.
  static std::unique_ptr<Window> open(Engine& engine, const Options& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Pumps events into the engine's input. False once the window is closed.
  bool pollEvents();
  // Clears the back buffer (the renderer draws over all of it).
  void clear();
  // Presents the frame and (with pace) sleeps to the target frame rate;
  // returns the real seconds since the previous call (one frame's worth
  // after a focus loss, so the game sees no time jump).
  double present(bool pace = true);
  // Waits until everything submitted has been drawn (for timing).
  void finish();
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  bool offscreen() const;
  int drawableWidth() const;
  int drawableHeight() const;

  Renderer* renderer() const;
  AudioDevice* audio() const;
  // The last drawn frame as PNG; false with a log line.
  bool screenshot(const std::string& path) const;

 private:
  struct Impl;
  explicit Window(Engine& engine, std::unique_ptr<Impl> impl, const Options& options);
  void gamepadAxis(int axis, int value);
  void gamepadButton(int button, bool down);
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  Options options_;
  bool fullscreen_ = false;
};

}  // namespace sl
