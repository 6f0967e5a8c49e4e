/*
 * Builds a dimmed panel the size of the canvas, with a box of four icon-and-text rows, a close
 * button and a set of arrows aimed at the gas pedal. The objects are made first and their pointers
 * are then handed to the components that run them, so the code here does no per-frame work.
 * Whether the panel starts visible is settled last, from two stored values.
 */
#include "game/scenes/gameplay_tutorial.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/pedal_side.h"
#include "game/progress/pref_keys.h"
#include "game/shell/game_play_tutorial.h"
#include "game/shell/tutorials.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;

// Arrows sweeping down onto the gas pedal and the pedal popping there; each
// piece stays on the pedals' side of the layout.
void gasHint(Object& panel) {
  Object& hint = sl::RectTransform::create(panel, "GasHint", {0, 0}, sl::Canvas::kReferenceSize);
  auto place = [](Object& o) -> Object& {
    o.add<PedalSide>();
    return o;
  };
  // Markers carry no picture; their positions mark out the arrows' path. Screen y grows downward,
  // so the starts at -40 to -160 lie above the end at 150.
  auto marker = [&](const std::string& name, float y) -> Object& {
    return place(sl::RectTransform::create(hint, name, {540, y}, {10, 10}));
  };
  Object& start = marker("arrowStart", -40);
  Object& start1 = marker("arrowStart1", -80);
  Object& start2 = marker("arrowStart2", -120);
  Object& start3 = marker("arrowStart3", -160);
  Object& stop = marker("arrowEnd", 150);
  Object& circle = place(ui::image(hint, "circleObj", "ui/glow", {540, 250}, {240, 240}, {0.25f, 0.78f, 0.35f, 0.6f}));
  Object& pop = place(ui::image(hint, "popOBj", "ui/pedal-gas", {540, 250}, {90, 90}, ui::kText));
  auto arrow = [&](const std::string& name, float alpha) -> Object& {
    Object& a = ui::image(hint, name, "ui/arrow-right", {540, 0}, {76, 76}, {1.0f, 0.84f, 0.2f, alpha});
    // Pointing down, at the pedal.
    a.setLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1)));
    return a;
  };
  // Faintest first, so that the full-strength arrow is the last sibling and lies over its trail.
  Object& fade3 = arrow("fadeArrow3", 0.25f);
  Object& fade2 = arrow("fadeArrow2", 0.45f);
  Object& fade1 = arrow("fadeArrow1", 0.7f);
  Object& main = arrow("mainArrow", 1.0f);

  auto& t = hint.add<Tutorials>();
  t.circleObj = &circle;
  t.popOBj = &pop;
  t.mainArrow = &main;
  t.fadeArrow1 = &fade1;
  t.fadeArrow2 = &fade2;
  t.fadeArrow3 = &fade3;
  t.arrowStart = &start;
  t.arrowEnd = &stop;
  t.arrowStart1 = &start1;
  t.arrowStart2 = &start2;
  t.arrowStart3 = &start3;
}

}  // namespace

void buildInstructionPanel(Object& canvas) {
  Object& panel = ui::panel(canvas, "TutorialPanel", {0, 0}, sl::Canvas::kReferenceSize, {0.02f, 0.03f, 0.08f, 0.55f});
  auto& tutorial = panel.add<GamePlayTutorial>();
  Object& box = ui::panel(panel, "Box", {-120, -60}, {760, 420}, ui::kPanel);
  ui::text(box, "Title", "tutorial.title", {0, -160}, {700, 56}, 40, ui::kAccent);
  const char* lines[] = {"tutorial.gas", "tutorial.steer", "tutorial.nitro", "tutorial.goal"};
  const char* icons[] = {"ui/pedal-gas", "ui/wheel", "ui/nitro", "ui/star"};
  for (int i = 0; i < 4; ++i) {
    // Rows are 62 apart: i = 0 gives -88 and i = 3 gives 98, between the title at -160 and the
    // button at 160.
    const float y = -88.0f + 62.0f * static_cast<float>(i);
    ui::image(box, "Icon" + std::to_string(i), icons[i], {-320, y}, {44, 44}, ui::kText);
    Object& l = ui::text(box, "Line" + std::to_string(i), lines[i], {30, y}, {620, 56}, 24, ui::kText);
    l.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  }
  Object& close = ui::button(box, "TutoiralOff", "tutorial.go", {0, 160}, {300, 76}, ui::kSuccess);
  // The click handler keeps a Ref and tests it, so an empty one makes the click do nothing.
  sl::Ref<GamePlayTutorial> ref(&tutorial);
  close.get<sl::Button>()->addOnClick([ref] {
    if (ref) ref->TutoiralOff();
  });
  gasHint(panel);
  // Whether the panel shows is the scene's choice: the first level, until closed once.
  const sl::PrefStore& prefs = sl::prefs();
  // Both conditions must hold: level 1 with the flag at 0 shows the panel, level 1 with the flag
  // set hides it, and so does another level.
  panel.setActive(prefs.getInt(keys::Level) == 1 && prefs.getInt(keys::GameTutorial) == 0);
}

}  // namespace game
