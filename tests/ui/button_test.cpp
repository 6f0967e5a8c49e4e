/*
 * Drives buttons straight from code, with no pointer input, and checks which actions run, in what
 * order, and what each call returns. Buttons made by the fixture already note their press, release
 * and click in the journal, so actions added in a test run after those. Comparing the whole
 * journal catches extra calls as well as absent ones.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "ui_fixture.h"

namespace {

using Journal = std::vector<std::string>;

TEST_F(UiTest, ButtonActionsRunInOrderAddedAndActivateIsPressReleaseClick) {
  auto& b = button(canvas, "Play", {640, 360});
  b.addOnClick([this] { journal.push_back("Play:click2"); });
  // Reads the state from inside the action: pressed() must already be true while press actions
  // run.
  b.addOnPress([this, &b] { journal.push_back(b.pressed() ? "pressed" : "not pressed"); });
  EXPECT_TRUE(b.activate());
  EXPECT_EQ(journal, (Journal{"Play:press", "pressed", "Play:release", "Play:click", "Play:click2"}));
  EXPECT_FALSE(b.pressed());

  journal.clear();
  EXPECT_TRUE(b.press());
  EXPECT_TRUE(b.pressed());
  EXPECT_TRUE(b.release());
  EXPECT_FALSE(b.release());  // nothing held, nothing to let go
  EXPECT_EQ(journal, (Journal{"Play:press", "pressed", "Play:release"}));
}

TEST_F(UiTest, InteractableFlagGatesPressAndClickButNeverARelease) {
  auto& b = button(canvas, "Buy", {640, 360});
  ASSERT_TRUE(b.press());
  // Switched off while held, so the release() further down still has a press to end.
  b.setInteractable(false);
  journal.clear();
  sl::LogCapture logs;
  EXPECT_FALSE(b.activate());
  EXPECT_FALSE(b.click());
  EXPECT_TRUE(logs.contains("Button \"Buy\" not clicked: not interactable"));
  EXPECT_TRUE(b.release());
  EXPECT_EQ(journal, (Journal{"Buy:release"}));

  b.object().setActive(false);
  logs.clear();
  EXPECT_FALSE(b.press());
  EXPECT_TRUE(logs.contains("hidden or disabled"));
}

TEST_F(UiTest, ActionThatHidesOrTearsDownTheButtonEndsTheSequence) {
  auto& hides = button(canvas, "Close", {300, 300});
  hides.addOnPress([&hides] { hides.object().setActive(false); });
  EXPECT_TRUE(hides.activate());
  EXPECT_EQ(journal, (Journal{"Close:press"}));  // hidden at once: no release or click actions

  journal.clear();
  auto& leaves = button(canvas, "NextBtnFun", {900, 300});
  leaves.addOnClick([this] { e.clearScene(); });  // the scene switch: everything goes at once
  // The action before this one takes down the button that is running both, so this one must not
  // run.
  leaves.addOnClick([this] { journal.push_back("after"); });
  EXPECT_TRUE(leaves.activate());
  EXPECT_EQ(journal, (Journal{"NextBtnFun:press", "NextBtnFun:release", "NextBtnFun:click"}));
  EXPECT_EQ(e.roots().size(), 0u);
}

}  // namespace
