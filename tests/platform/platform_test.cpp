/*
 * Checks headless engine services one at a time: toasts, URL opening, the reachability switch,
 * input edges and asset loading. The platform tests each build their own engine and drive it
 * through calls and fixed 1/60 s frames, while the input test needs no engine and steps by
 * beginFrame alone. The asset root and the quiet log flag are static state shared with other
 * tests, so the asset test saves or resets them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/input/input.h"

namespace {

TEST(Platform, ToastExpiresOnRealTimeEvenWhilePaused) {
  sl::Engine e;
  e.clock().setTimeScale(0.0001f);
  e.platform().showToast("No Internet");
  ASSERT_TRUE(e.platform().toast());
  EXPECT_EQ(e.platform().toast()->text, "No Internet");
  // 119 frames are 1.983 s and the two further ones reach 2.017 s, so the checks sit on both sides
  // of 2 s and rounding cannot tip them. On the slowed game clock only about 0.0002 s pass.
  for (int i = 0; i < 119; ++i) e.frame(1.0 / 60);
  EXPECT_TRUE(e.platform().toast());
  e.frame(1.0 / 60);
  e.frame(1.0 / 60);
  EXPECT_FALSE(e.platform().toast());
}

TEST(Platform, OpensOnlyWebAndStoreUrlsAndNeverInTests) {
  sl::Engine e;  // headless: URLs are recorded, not opened
  EXPECT_TRUE(e.platform().openUrl("https://example.org/privacy?x=a%20b"));
  EXPECT_TRUE(e.platform().openUrl("market://details?id=com.example"));
  sl::LogCapture logs;
  EXPECT_FALSE(e.platform().openUrl("file:///etc/passwd"));
  EXPECT_FALSE(e.platform().openUrl("-h"));
  EXPECT_TRUE(logs.contains("Not opening"));
  EXPECT_EQ(e.platform().openedUrls().size(), 2u);
}

TEST(Platform, ReachabilityIsASettingThatOverridesTheDefault) {
  sl::Engine e;
  e.platform().setReachable(false);
  EXPECT_FALSE(e.platform().reachable());
  e.platform().setReachable(true);
  EXPECT_TRUE(e.platform().reachable());
}

TEST(Input, PressAndReleaseInOneFrameAreSpreadOverTwo) {
  sl::Input in;
  in.keyDown("Escape");
  in.keyUp("Escape");
  in.pointerDown(0, {10, 10});
  in.pointerUp(0, {10, 10});
  in.beginFrame();
  EXPECT_TRUE(in.keyPressed("Escape"));
  EXPECT_TRUE(in.key("Escape"));
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touch(0).phase, sl::TouchPhase::Began);
  in.beginFrame();
  EXPECT_TRUE(in.keyReleased("Escape"));
  EXPECT_FALSE(in.key("Escape"));
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touch(0).phase, sl::TouchPhase::Ended);
  in.beginFrame();
  EXPECT_EQ(in.touchCount(), 0);

  in.keyDown("Left");
  in.setGamepadAxis("Horizontal", 0.25f);
  in.beginFrame();
  // The key and the pad add up: Left gives -1 and the pad 0.25, hence -0.75.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.75f);
}

}  // namespace

// A name in the asset lists that is a folder, or nothing, reads as nothing
// (a folder once threw out of the JSON parser).
TEST(Assets, AFolderOrAMissingFileReadsAsNothing) {
  char tmpl[] = "/tmp/stuntline-assets-XXXXXX";
  // mkdtemp writes the unique name over the X's, so tmpl has to be a writable array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root = tmpl, saved = sl::Assets::root();
  std::filesystem::create_directories(root / "strings");
  std::ofstream(root / "good.json") << R"({"a": 1})";
  sl::Assets::setRoot(root);
  sl::log::setQuiet(true);
  sl::LogCapture log;
  EXPECT_FALSE(sl::Assets::loadJson("strings"));
  EXPECT_FALSE(sl::Assets::loadJson("none.json"));
  const auto good = sl::Assets::loadJson("good.json");
  // Restored before the ASSERT below, which returns from the test when it fails.
  sl::log::setQuiet(false);
  sl::Assets::setRoot(saved);
  std::filesystem::remove_all(root);
  EXPECT_TRUE(log.contains("Asset file missing: " + (root / "strings").string()));
  ASSERT_TRUE(good);
  EXPECT_EQ((*good)["a"], 1);
}
