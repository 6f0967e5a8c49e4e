/*
 * Boots the gameplay scene once for each hand layout, waits for the driving controls, and compares
 * canvas rectangles with the strip that a test banner takes up. Preferences and ad settings are
 * written ahead of the frames that bring the controls up. The speedometer's resting edge is
 * recorded before the wait for the banner and is the reference again once the banner is hidden.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/ad_sdk.h"
#include "engine/store/store_system.h"
#include "engine/ui/phone_overlay.h"
#include "engine/ui/rect_transform.h"
#include "harness.h"

namespace {

// The comparisons are strict, so rectangles that share only an edge do not overlap: a button
// ending exactly where the strip begins passes.
bool overlap(const sl::UiRect& a, const sl::UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

class HudLayout : public GameHarness {};

// The bottom banner shows while the player drives: nothing the player must
// touch or read may lie under it, in either layout and any control mode.
TEST_F(HudLayout, TheBottomBannerCoversNoControlAndTheSpeedRisesAboveIt) {
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    bootWithoutScene("GamePlay");
    sl::PrefStore& p = engine().install<sl::StoreSystem>().store();
    p.setInt("Level", 2);
    p.setInt("GameTutorial", 1);
    p.setInt("FirstRunSet", 1);
    p.setInt("ControlDirection", direction);
    engine().platform().ads().network("AdMob")->setOutcome(sl::AdOutcome::Ready);
    engine().platform().remoteConfig().set("AdsAmount", "2");
    sl::Object* speedo = nullptr;
    for (int i = 0; i < 60 * 30 && !active("AllControls"); ++i) frames(1);
    ASSERT_TRUE(active("AllControls"));
    speedo = find("Speedometer");
    ASSERT_TRUE(speedo);
    const float homeBottom = sl::RectTransform::of(*speedo).canvasRect().max.y;
    seconds(1.0);
    sl::Object* banner = find("TestBanner_AdMob");
    ASSERT_TRUE(banner && banner->activeInHierarchy()) << "the hand-over shows the banner";
    const sl::UiRect strip = sl::RectTransform::of(*banner).canvasRect();
    EXPECT_FLOAT_EQ(sl::bottomBannerHeight(engine()), strip.size().y);
    const std::string panel = direction == 0 ? "LeftSidePanel" : "RightSidePanel";
    for (const char* name : {"Gas", "Brake", "SteerLeft", "SteerRight", "NosBtn"}) {
      SCOPED_TRACE(name);
      // The full path picks the button of the layout under test, so direction 1 looks for
      // AllControls/RightSidePanel/Gas. The bare name is only the fallback.
      sl::Object* o = find(std::string(name) == "NosBtn" ? "NosBtn" : "AllControls/" + panel + "/" + name);
      if (!o) o = find(name);
      ASSERT_TRUE(o);
      EXPECT_FALSE(overlap(sl::RectTransform::of(*o).canvasRect(), strip));
    }
    EXPECT_FALSE(overlap(sl::RectTransform::of(*speedo).canvasRect(), strip));
    // Paused, the banner goes and the read-out settles back at its place.
    engine().platform().ads().screen.banner("AdMob").visible = false;
    seconds(1.0);
    EXPECT_FLOAT_EQ(sl::RectTransform::of(*speedo).canvasRect().max.y, homeBottom);
  }
}

}  // namespace
