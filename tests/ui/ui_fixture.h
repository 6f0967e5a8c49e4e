/*
 * Sets up an engine, a UI system, a canvas and a journal of button actions for the UI tests. The
 * placing helpers build widgets at canvas positions, while the input helpers pass an event to the
 * engine and then run frames, so the UI has handled it by the time a test looks.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

// An engine with the UI system and one canvas; widgets are placed by their
// canvas position so the cases read like the screen.
struct UiTest : ::testing::Test {
  static constexpr double kDt = 1.0 / 60.0;

  // Comes before ui and canvas, whose initializers use it; members are built in declaration order.
  sl::Engine e;
  sl::UiSystem& ui = sl::UiSystem::install(e);
  sl::Object& canvas = sl::Canvas::create(e, "Canvas");
  std::vector<std::string> journal;

  sl::Object& panel(sl::Object& parent, std::string name, glm::vec2 at, glm::vec2 size) {
    const glm::vec3 origin = parent.position();
    // create() takes an offset from the parent: under a parent at (400, 300), a widget at (320,
    // 260) gets (-80, -40). Parent scale is not allowed for.
    sl::Object& o = sl::RectTransform::create(parent, std::move(name), at - glm::vec2(origin), size);
    o.add<sl::Image>();
    return o;
  }

  // A button that notes its press, release and click actions.
  sl::Button& button(sl::Object& parent, const std::string& name, glm::vec2 at, glm::vec2 size = {200, 100}) {
    auto& b = panel(parent, name, at, size).add<sl::Button>();
    // The name is captured by copy, as the action outlives the reference parameter.
    b.addOnPress([this, name] { journal.push_back(name + ":press"); });
    b.addOnRelease([this, name] { journal.push_back(name + ":release"); });
    b.addOnClick([this, name] { journal.push_back(name + ":click"); });
    return b;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(kDt);
  }
  void down(glm::vec2 p, int id = 0) {
    e.input().pointerDown(id, p);
    frames(1);
  }
  void moveTo(glm::vec2 p, int id = 0) {
    e.input().pointerMove(id, p);
    frames(1);
  }
  void up(glm::vec2 p, int id = 0) {
    e.input().pointerUp(id, p);
    frames(1);
  }
  void tap(glm::vec2 p) {
    down(p);
    up(p);
  }
  void key(const char* name) {
    // Down and up both arrive before a frame runs, so such a short press must still count.
    e.input().keyDown(name);
    e.input().keyUp(name);
    frames(2);
  }
};
