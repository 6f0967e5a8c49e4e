/*
 * Tests how pointer and key input finds its way to widgets, and how the widgets answer. Most cases
 * build overlapping panels and buttons at known canvas positions, send finger events through the
 * fixture, and compare the journal with the actions expected. Others call the hit test, the
 * slider, the input field or the image directly and check values, change reports and log lines.
 * The pointer id tells fingers apart, so a down and its up must use the same one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

namespace {

using Journal = std::vector<std::string>;

TEST_F(UiTest, HitTestFindsTheTopmostShownRaycastTarget) {
  // Created first but sorted over everything else.
  sl::Object& overlay = sl::Canvas::create(e, "Overlay", 5);
  // First in sibling order, which alone would put it below the canvas; the 5 given to create() has
  // to win.
  overlay.setSiblingIndex(0);
  panel(overlay, "Toast", {640, 650}, {300, 60});

  panel(canvas, "Back", {640, 360}, {1280, 720});
  sl::Object& a = button(canvas, "A", {400, 300}).object();  // x 300..500, y 250..350
  panel(a, "Badge", {320, 260}, {40, 40});                    // a child: over its parent
  button(canvas, "B", {560, 300});                            // a later sibling: over A
  sl::Object& caption = sl::RectTransform::create(a, "Caption", {0, 0}, {200, 100});
  caption.add<sl::Label>("Play");                             // not a raycast target
  sl::Object& ghost = panel(canvas, "Ghost", {400, 500}, {100, 100});
  ghost.setActive(false);

  // The point (480, 300) lies in both A (x 300..500) and B (x 460..660), and the later sibling
  // wins. The caption covers the whole of A, yet (350, 300) still finds A. Back spans 0..1280 by
  // 0..720 without its far edges, so (1280, 720) hits nothing.
  const struct {
    glm::vec2 p;
    const char* expected;
  } cases[] = {
      {{100, 100}, "Back"}, {{350, 300}, "A"},     {{320, 260}, "Badge"}, {{480, 300}, "B"},
      {{400, 500}, "Back"}, {{640, 650}, "Toast"}, {{-5, 10}, nullptr},   {{1280, 720}, nullptr},
  };
  for (const auto& c : cases) {
    sl::Object* hit = ui.hitTest(c.p);
    // A miss and an expected null both become an empty string, so one comparison serves for hits
    // and misses.
    EXPECT_EQ(hit ? hit->name() : "", c.expected ? c.expected : "") << c.p.x << "," << c.p.y;
  }
}

TEST_F(UiTest, BlockingPanelSwallowsTapsAndChildImagesReachTheirButton) {
  auto& play = button(canvas, "Play", {640, 360});
  panel(play.object(), "Icon", {600, 360}, {40, 40});
  sl::Object& dialog = panel(canvas, "Dialog", {640, 360}, {1280, 720});  // opaque, no button

  tap({640, 360});
  EXPECT_TRUE(journal.empty());

  dialog.setActive(false);
  tap({600, 360});  // lands on the icon, handled by the button above it
  EXPECT_EQ(journal, (Journal{"Play:press", "Play:release", "Play:click"}));

  journal.clear();
  play.setInteractable(false);
  // Made last, it would lie on top; index 0 puts it beneath Play, so the tap meets the disabled
  // button first.
  button(canvas, "Under", {640, 360}).object().setSiblingIndex(0);
  tap({640, 360});  // swallowed by the disabled button, the one under it gets nothing
  EXPECT_TRUE(journal.empty());
}

TEST_F(UiTest, APressReachesOnlyWhatAFingerAtTheCentreWouldHit) {
  sl::Object& play = button(canvas, "Play", {640, 360}).object();
  panel(play, "Icon", {640, 360}, {40, 40});  // its own child at the centre
  sl::Object& shop = button(canvas, "Shop", {300, 200}).object();
  sl::Object& dialog = panel(canvas, "Dialog", {300, 200}, {400, 300});  // over Shop
  // Lies over Dialog at Shop's centre, so the reason must name this child, with its path, and not
  // Dialog.
  panel(dialog, "Box", {300, 200}, {300, 200});
  sl::Object& corner = button(canvas, "Corner", {1200, 100}).object();
  // Covers y 50..70 of a button that spans 50..150; the centre at y 100 stays free.
  panel(canvas, "Strip", {1200, 60}, {200, 20});  // over Corner's edge, not its centre
  // Spans x 1400..1600, so its centre is off screen.
  sl::Object& away = button(canvas, "Away", {1500, 360}).object();  // a page not on screen
  sl::Object& bare = sl::RectTransform::create(canvas, "Bare", {-300, 200}, {100, 100});
  bare.add<sl::Button>();  // no graphic takes the touch
  sl::Object& off = button(canvas, "Off", {640, 600}).object();
  off.get<sl::Button>()->setInteractable(false);

  const struct {
    sl::Object* widget;
    const char* why;  // part of the reason; empty when a finger reaches it
  } cases[] = {
      {&play, ""},
      {&corner, ""},
      {&shop, "\"Shop\" is covered by \"Canvas/Dialog/Box\""},
      {&away, "off screen"},
      {&bare, "takes no touch"},
      {&off, "not interactable"},
  };
  for (const auto& c : cases) {
    const std::string why = ui.whyNotPressable(*c.widget);
    // Searching for an empty string succeeds in whatever text is given, so the reachable cases
    // need an exact comparison with "".
    if (*c.why == '\0') {
      EXPECT_EQ(why, "") << c.widget->name();
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.widget->name() << ": " << why;
    }
  }
  // Hides Box along with its parent, which leaves nothing over Shop.
  dialog.setActive(false);
  EXPECT_EQ(ui.whyNotPressable(shop), "");
}

TEST_F(UiTest, ClickNeedsTheReleaseOverThePressedButtonAndDragOffCancels) {
  button(canvas, "A", {300, 300});
  button(canvas, "B", {900, 300});

  down({300, 300});
  // The finger lifts over B, which was not the button pressed: A is released without a click and B
  // notes nothing.
  up({900, 300});
  EXPECT_EQ(journal, (Journal{"A:press", "A:release"}));

  journal.clear();
  auto& a = *e.findActiveByName("A")->get<sl::Button>();
  down({300, 300});
  moveTo({320, 310});  // still on it
  EXPECT_TRUE(a.pressed());
  moveTo({640, 600});  // off: let go at once
  EXPECT_FALSE(a.pressed());
  moveTo({300, 300});  // back on: it stays let go
  EXPECT_FALSE(a.pressed());
  // The press ended when the finger left A, so lifting over it again adds neither a second release
  // nor a click.
  up({300, 300});
  EXPECT_EQ(journal, (Journal{"A:press", "A:release"}));
}

TEST_F(UiTest, FingersHoldButtonsIndependently) {
  auto& gas = button(canvas, "Gas", {1100, 600});
  auto& left = button(canvas, "SteerLeft", {150, 600});
  down({1100, 600}, 1);
  down({150, 600}, 2);
  EXPECT_TRUE(gas.pressed());
  EXPECT_TRUE(left.pressed());
  // A hold has to last through frames that bring no pointer event.
  frames(30);
  EXPECT_TRUE(gas.pressed());
  up({1100, 600}, 1);
  EXPECT_FALSE(gas.pressed());
  EXPECT_TRUE(left.pressed());

  down({1100, 600}, 3);
  down({1120, 610}, 4);  // a second finger on the same button
  // Another finger still holds Gas, so this lift neither releases nor clicks it. The journal shows
  // one press, one release and one click for the two fingers together.
  up({1100, 600}, 3);
  EXPECT_TRUE(gas.pressed());
  up({1120, 610}, 4);
  up({150, 600}, 2);
  EXPECT_EQ(journal, (Journal{"Gas:press", "SteerLeft:press", "Gas:release", "Gas:click", "Gas:press",
                              "Gas:release", "Gas:click", "SteerLeft:release", "SteerLeft:click"}));
}

TEST_F(UiTest, ButtonHiddenUnderAFingerLetsGoAndIsNotClickedLater) {
  sl::Object& controls = sl::RectTransform::create(canvas, "AllControls", {0, 0}, {1280, 720});
  auto& gas = button(controls, "Gas", {1100, 600});
  down({1100, 600});
  EXPECT_TRUE(gas.pressed());
  controls.setActive(false);
  // No frame has run since the parent was hidden, so the hiding itself must let the button go.
  EXPECT_FALSE(gas.pressed());
  frames(1);
  controls.setActive(true);
  // The button is shown again under the finger, but its press is over: the lift runs no release or
  // click action.
  up({1100, 600});
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(journal, (Journal{"Gas:press"}));
}

TEST_F(UiTest, SceneSwitchDropsOldWidgetsButAPersistentOneKeepsItsFinger) {
  sl::Object& overlay = sl::Canvas::create(e, "Persistent", 1);
  overlay.setPersistent(true);
  auto& keep = button(overlay, "Keep", {1100, 100});
  button(canvas, "Gone", {150, 600});
  down({1100, 100}, 1);
  down({150, 600}, 2);
  e.clearScene();
  frames(1);
  EXPECT_TRUE(keep.pressed());
  // This finger's button went with the scene, so lifting it where Gone stood must note nothing.
  up({150, 600}, 2);
  up({1100, 100}, 1);
  EXPECT_EQ(journal, (Journal{"Keep:press", "Gone:press", "Keep:release", "Keep:click"}));
}

TEST_F(UiTest, SliderFollowsTheFingerAndReportsChanges) {
  sl::Object& track = panel(canvas, "ClickSlider", {640, 360}, {400, 40});  // x 440..840
  auto& slider = track.add<sl::Slider>();
  std::vector<float> seen;
  slider.addOnValueChanged([&](float v) { seen.push_back(v); });

  // The value is the finger's place along the track: (540 - 440) / 400 = 0.25, then (740 - 440) /
  // 400 = 0.75, and x 2000 is held to 1. Lifting at that same point changes nothing, so there are
  // three reports and not four.
  down({540, 360});
  moveTo({740, 380});
  moveTo({2000, 900});  // off the slider: the drag goes on, clamped
  up({2000, 900});
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f}));

  seen.clear();
  sl::LogCapture logs;
  slider.setValue(1.0f);   // no change, no call
  slider.setValue(-3.0f);  // clamped
  slider.setValue(std::nanf(""));
  slider.setValueWithoutNotify(0.5f);
  // Of the four calls only -3 is reported, as 0: setting 1 again is no change, the NaN is refused
  // with a log line, and 0.5 is set silently.
  EXPECT_EQ(seen, (std::vector<float>{0.0f}));
  EXPECT_EQ(slider.value(), 0.5f);
  EXPECT_TRUE(logs.contains("Slider \"ClickSlider\" value is not a number"));
}

TEST_F(UiTest, InputFieldTakesTypingWhileFocused) {
  sl::Object& box = panel(canvas, "inputField", {640, 200}, {400, 60});
  auto& field = box.add<sl::InputField>();
  auto& shown = sl::RectTransform::create(box, "Text", {0, 0}, {380, 50}).add<sl::Label>();
  field.setTextLabel(&shown);
  field.setCharacterLimit(5);
  Journal edits;
  field.addOnValueChanged([&](const std::string& t) { edits.push_back("changed " + t); });
  field.addOnEndEdit([&](const std::string& t) { edits.push_back("end " + t); });

  ui.typeText("ignored");  // nothing focused yet
  tap({640, 200});
  ASSERT_TRUE(field.focused());
  // The two bytes C3 A9 are one character, so H, that character, l, l and o fill the limit of 5 in
  // six bytes.
  ui.typeText("H\xC3\xA9\nllo w\xC3\xB6rld");  // a line break is dropped; the limit counts characters
  EXPECT_EQ(field.text(), "H\xC3\xA9llo");
  EXPECT_EQ(shown.text(), "H\xC3\xA9llo");
  // Each Backspace removes a whole character, so four of them leave just H, the two-byte one going
  // in a single step.
  key("Backspace");
  key("Backspace");
  key("Backspace");
  key("Backspace");
  EXPECT_EQ(field.text(), "H");
  key("Return");
  EXPECT_FALSE(field.focused());
  ui.typeText("x");
  EXPECT_EQ(field.text(), "H");

  tap({640, 200});
  ui.typeText("i");
  tap({100, 600});  // a tap elsewhere ends the edit too
  EXPECT_FALSE(field.focused());
  // One typeText() call gives one change report, however many characters it adds. Text typed
  // without focus gives none.
  EXPECT_EQ(edits, (Journal{"changed H\xC3\xA9llo", "changed H\xC3\xA9ll", "changed H\xC3\xA9l", "changed H\xC3\xA9",
                            "changed H", "end H", "changed Hi", "end Hi"}));
}

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
  auto& img = *panel(canvas, "NosFill", {100, 100}, {50, 50}).get<sl::Image>();
  img.setFillMethod(sl::FillMethod::Radial360);
  // Non-numbers are refused and the amount before them kept.
  const struct {
    float in, out;
  } cases[] = {{0.3f, 0.3f}, {-0.5f, 0.0f}, {1.7f, 1.0f}, {1.0f, 1.0f}, {INFINITY, 0.6f}, {std::nanf(""), 0.6f}};
  sl::LogCapture logs;
  for (const auto& c : cases) {
    // Starting each case from 0.6 tells a refused value from a clamped one: infinity and NaN must
    // leave 0.6, while 1.7 must give 1.
    img.setFillAmount(0.6f);
    img.setFillAmount(c.in);
    EXPECT_EQ(img.fillAmount(), c.out) << c.in;
  }
  EXPECT_TRUE(logs.contains("Fill amount of \"NosFill\" is not a number"));
}

TEST_F(UiTest, RectsFollowParentPivotScaleAndGroupAlpha) {
  sl::Object& dialog = panel(canvas, "Dialog", {640, 360}, {400, 300});
  dialog.setLocalScale({2, 2, 1});
  dialog.add<sl::CanvasGroup>().setAlpha(0.5f);
  sl::Object& child = sl::RectTransform::create(dialog, "Ok", {100, 0}, {50, 20});
  auto& img = child.add<sl::Image>();
  img.setAlpha(0.5f);
  // The parent's scale of 2 doubles both offset and size: the centre is at 640 + 100 * 2 = 840 and
  // 50 by 20 becomes 100 by 40. The image's alpha is multiplied by the group's, 0.5 * 0.5 = 0.25.
  sl::UiRect r = child.get<sl::RectTransform>()->canvasRect();
  EXPECT_EQ(r.center(), glm::vec2(840, 360));
  EXPECT_EQ(r.size(), glm::vec2(100, 40));
  EXPECT_EQ(img.drawColor().a, 0.25f);

  child.get<sl::RectTransform>()->setPivot({0, 0});  // the position is now the top-left corner
  r = child.get<sl::RectTransform>()->canvasRect();
  EXPECT_EQ(r.min, glm::vec2(840, 360));
  // The box now covers x 840..940 and y 360..400. Dialog lies under this point too, so the child
  // has to win over its parent.
  EXPECT_EQ(ui.hitTest({845, 365}), &child);
}

}  // namespace
