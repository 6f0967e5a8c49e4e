#pragma once

#include <memory>
#include <string>

namespace sl {

class Engine;

// The desktop window: SDL2 with an OpenGL 3.3 core context. Feeds the
// engine's input layer (mouse as a touch in reference-canvas coordinates,
// keys by name) and paces frames.
class Window {
 public:
  struct Options {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int targetFps = 60;
    std::string title = "Stuntline";
  };

  static std::unique_ptr<Window> open(Engine& engine, const Options& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Pumps events into the engine's input. False once the window is closed.
  bool pollEvents();
  // Clears the back buffer to the sky colour.
  void clear();
  // Presents the frame and sleeps to the target frame rate; returns the real
  // seconds since the previous call (0 after a focus loss, so no time jump).
  double present();
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  int drawableWidth() const;
  int drawableHeight() const;

 private:
  struct Impl;
  explicit Window(Engine& engine, std::unique_ptr<Impl> impl, const Options& options);
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  Options options_;
  bool fullscreen_ = false;
};

}  // namespace sl
