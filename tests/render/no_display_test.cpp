#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/window.h"

namespace {

// With no display SDL falls back to a driver that shows nothing; an
// open-ended run must refuse and name the ways out instead of spinning
// invisibly. Each test runs in its own process, so the environment is ours.
TEST(NoDisplay, AnOpenEndedRunRefusesAndNamesTheWaysOut) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  sl::Engine::Options eo;
  eo.headless = false;
  sl::Engine engine(eo);
  sl::Window::Options wo;
  wo.allowOffscreen = false;
  wo.audio = false;
  sl::LogCapture logs;
  EXPECT_EQ(sl::Window::open(engine, wo), nullptr);
  EXPECT_TRUE(logs.contains("No display")) << "no message";
  EXPECT_TRUE(logs.contains("xvfb-run"));
  EXPECT_TRUE(logs.contains("--headless"));
}

}  // namespace
