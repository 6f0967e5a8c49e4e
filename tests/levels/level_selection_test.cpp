/*
 * Checks the level list scene through what it shows and what it stores. Each scene test opens the
 * list on a prepared save, presses buttons by name, steps frames for the slides and typed text,
 * then reads labels, child objects and preferences. Levels are counted from 1 in the preferences
 * but from 0 in the button names and page numbers, with five levels to a page. The rule for the
 * time text is tested by itself, without a scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "game/ads/ads_loader.h"
#include "game/courses/course_catalogue.h"
#include "game/levels/bubble_fast.h"
#include "game/levels/level_selection.h"
#include "game/progress/pref_keys.h"
#include "tests/levels/menu_harness.h"

namespace {

namespace keys = game::keys;
using game::LevelSelection;

class LevelList : public MenuHarness {
 protected:
  // Zero leaves the UnlockedLevel key unwritten, which is how a fresh install is set up; any other
  // number, negative ones included, is stored. `more` runs after it and can add to the save.
  void openWith(int unlocked, const std::function<void()>& more = {}) {
    open("LevelSelection", [&] {
      if (unlocked != 0) sl::prefs().setInt(keys::UnlockedLevel, unlocked);
      if (more) more();
    });
  }
  // Takes the level number, so level 9 is the object LevelBtns8.
  sl::Object& button(int n) { return must("LevelBtns" + std::to_string(n - 1)); }
  bool pulsing(int n) { return button(n).get<game::BubbleFast>()->enabled(); }
  // The helpers below rely on the order of a button's children: 0 the normal face, 1 the frontier
  // face, 2 the lock, 3 the stars. Exactly one face may show.
  bool frontierFace(int n) { return button(n).child(1)->activeSelf() && !button(n).child(0)->activeSelf(); }
  bool locked(int n) { return button(n).child(2)->activeSelf(); }
  int starsOn(int n) {
    int shown = 0;
    // Each star's first child is its lit part; a bool adds 0 or 1 to the sum.
    for (size_t k = 0; k < 3; ++k) shown += button(n).child(3)->child(k)->child(0)->activeSelf();
    return shown;
  }
  // Stars of the chosen level in the info part; here the star object itself is switched, not a
  // child.
  int infoStars() {
    int shown = 0;
    for (int k = 0; k < 3; ++k) shown += must("Stars" + std::to_string(k)).activeSelf();
    return shown;
  }
  // Horizontal place of a page: 0 is in view, positive waits on the right, negative has gone off
  // to the left.
  float pageX(int p) { return must("chapters" + std::to_string(p)).localPosition().x; }
  bool interactable(const std::string& name) { return must(name).get<sl::Button>()->interactable(); }
  LevelSelection& controller() { return *LevelSelection::instance; }
};

TEST_F(LevelList, FreshInstallOpensOnLevelOne) {
  openWith(0);
  frames(80);  // the opening slide takes a second
  EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 1);
  // count is the page in view from 0, so levels 1 to 5 give 0 and level 30 gives 5.
  EXPECT_EQ(controller().count, 0);
  EXPECT_FLOAT_EQ(pageX(0), 0.0f);
  EXPECT_FLOAT_EQ(pageX(1), 2000.0f);
  EXPECT_TRUE(pulsing(1));
  EXPECT_TRUE(frontierFace(1));
  EXPECT_FALSE(locked(1));
  for (int n = 2; n <= 30; ++n) {
    EXPECT_TRUE(locked(n)) << n;
    EXPECT_FALSE(pulsing(n)) << n;
  }
  EXPECT_FALSE(interactable("Leftbtn"));
  EXPECT_TRUE(interactable("rightbtn"));
  // The reference time of level 1, in the plain form of a float.
  const float reference = game::CourseCatalogue::shared().info(0)->bestTime;
  EXPECT_GT(reference, 0.0f);
  // With neither a latest nor a best time, the label falls back to the course's reference time.
  EXPECT_EQ(label("bestTimetxt"), LevelSelection::timeText(0.0f, 0.0f, reference).text);
  EXPECT_EQ(infoStars(), 0);
}

TEST_F(LevelList, FrontierAboveThirtyIsStoredBackAndKeepsTheNormalFace) {
  // One past the last level, as a save could hold after level 30 is won; it has to come back as
  // 30.
  openWith(31);
  frames(80);
  EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), 30);
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 30);
  EXPECT_TRUE(pulsing(30));
  EXPECT_TRUE(button(30).child(0)->activeSelf());
  EXPECT_FALSE(button(30).child(1)->activeSelf());
  EXPECT_EQ(controller().count, 5);
  // The opening slide leaves passed pages at -1800, whereas the arrows send them to -2000.
  for (int p = 0; p < 5; ++p) EXPECT_FLOAT_EQ(pageX(p), -1800.0f) << p;
  EXPECT_FLOAT_EQ(pageX(5), 0.0f);
  EXPECT_TRUE(interactable("Leftbtn"));
  EXPECT_FALSE(interactable("rightbtn"));
  for (int n = 1; n <= 30; ++n) EXPECT_FALSE(locked(n)) << n;
}

TEST_F(LevelList, FrontierSixOpensTheSecondPage) {
  openWith(6);
  // The page number and the arrows are right at once; only the page positions need the slide to
  // finish.
  EXPECT_EQ(controller().count, 1);
  EXPECT_TRUE(interactable("Leftbtn"));
  EXPECT_TRUE(interactable("rightbtn"));
  frames(80);
  EXPECT_FLOAT_EQ(pageX(0), -1800.0f);
  EXPECT_FLOAT_EQ(pageX(1), 0.0f);
  EXPECT_FLOAT_EQ(pageX(2), 2000.0f);
  EXPECT_TRUE(frontierFace(6));
  EXPECT_FALSE(frontierFace(5));
  EXPECT_TRUE(locked(7));
}

TEST_F(LevelList, LockedLevelOpensTheLockDialogAndLeavesTheChoice) {
  openWith(8);
  frames(80);  // the opening slide
  EXPECT_FALSE(active("LockDialoge"));
  ASSERT_TRUE(press("LevelBtns8"));  // level 9, beside the frontier
  EXPECT_TRUE(active("LockDialoge"));
  // The press on a locked level must leave the stored level at 8, and the pulse with it.
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 8);
  EXPECT_TRUE(pulsing(8));
  ASSERT_TRUE(press("LockOk"));
  EXPECT_FALSE(active("LockDialoge"));
  ASSERT_TRUE(press("Leftbtn"));
  frames(80);
  ASSERT_TRUE(press("LevelBtns2"));  // level 3
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 3);
  EXPECT_TRUE(pulsing(3));
  EXPECT_FALSE(pulsing(8));
  // Choosing a level leaves the faces as they were.
  EXPECT_TRUE(frontierFace(8));
  ASSERT_TRUE(press("rightbtn"));
  frames(80);
  // Level 8, the frontier, can be chosen again after a step back to an earlier level.
  ASSERT_TRUE(press("LevelBtns7"));
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 8);
}

TEST_F(LevelList, StarsShowOnlyForOneToThree) {
  openWith(30, [] {
    // Levels 3 to 8 get these in turn, so level 6 holds 5 and level 7 holds -1; both are out of
    // range and must light nothing, not be clamped to 3 or 0 stars.
    const int stars[] = {1, 2, 3, 5, -1, 0};
    for (int n = 1; n <= 6; ++n) sl::prefs().setInt(keys::StarsIn(n + 2), stars[n - 1]);
    sl::prefs().setInt(keys::StarsIn(30), 2);
  });
  const int expected[] = {1, 2, 3, 0, 0, 0};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(starsOn(n + 2), expected[n - 1]) << "level " << n + 2;
  EXPECT_EQ(starsOn(30), 2);
  // Level 30 is the frontier and so the chosen level, whose two stars the info part repeats.
  EXPECT_EQ(infoStars(), 2);
}

TEST_F(LevelList, LockedLevelsShowNoStarsEvenWithStoredOnes) {
  // Level 4 lies beyond frontier 2, so its three stored stars have to stay hidden.
  openWith(2, [] { sl::prefs().setInt(keys::StarsIn(4), 3); });
  EXPECT_TRUE(locked(4));
  EXPECT_EQ(starsOn(4), 0);
}

TEST(LevelListTime, TextForLatestAndBestTimes) {
  struct Case {
    float t, b, reference;
    const char* text;
    bool storeBest;
  };
  // Without a latest time the reference is shown as it is, even if a best exists. Otherwise the
  // smaller of latest and best is shown in whole seconds, a best of 0 counting as none: 50.2
  // against 47.6 gives 48Sec and stores nothing. An equal time still asks to be stored.
  const Case cases[] = {
      {0.0f, 0.0f, 95.0f, "95", false},    {0.0f, 30.0f, 62.5f, "62.5", false},
      {47.6f, 0.0f, 90.0f, "48Sec", true},  {50.2f, 47.6f, 90.0f, "48Sec", false},
      {41.2f, 47.6f, 90.0f, "41Sec", true}, {47.6f, 47.6f, 90.0f, "48Sec", true},
      {42.5f, 0.0f, 0.0f, "42Sec", true},   {43.5f, 0.0f, 0.0f, "44Sec", true},  // halves go to even
  };
  for (const Case& c : cases) {
    LevelSelection::TimeText got = LevelSelection::timeText(c.t, c.b, c.reference);
    EXPECT_EQ(got.text, c.text) << c.t << " " << c.b;
    EXPECT_EQ(got.storeBest, c.storeBest) << c.t << " " << c.b;
  }
}

TEST_F(LevelList, BestTimeIsKeptAcrossVisits) {
  const std::string latest = keys::TimeInMission(30), best = keys::LastTimeInMission(30);
  openWith(30, [&] { sl::prefs().setFloat(latest, 47.6f); });
  EXPECT_EQ(label("bestTimetxt"), "48Sec");
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(best), 47.6f);

  // This visit and the next write only the latest time, so the best they compare with must be what
  // the visit before stored: 50.2 loses to 47.6, then 41.2 beats it.
  open("LevelSelection", [&] { sl::prefs().setFloat(latest, 50.2f); });
  EXPECT_EQ(label("bestTimetxt"), "48Sec");
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(best), 47.6f);

  open("LevelSelection", [&] { sl::prefs().setFloat(latest, 41.2f); });
  EXPECT_EQ(label("bestTimetxt"), "41Sec");
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(best), 41.2f);
}

TEST_F(LevelList, ArrowsAtTheEndsChangeOnlyTheirState) {
  openWith(1);
  frames(80);
  // The left arrow cannot be pressed on the first page, so its handler is called directly; the
  // page must not move below 0.
  controller().LeftFun();
  frames(40);
  EXPECT_EQ(controller().count, 0);
  EXPECT_FLOAT_EQ(pageX(0), 0.0f);
  EXPECT_FALSE(interactable("Leftbtn"));
  EXPECT_TRUE(interactable("rightbtn"));

  // Five steps lead from page 0 to page 5, the last; 40 frames, two thirds of a second, let each
  // slide end.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(press("rightbtn")) << i;
    frames(40);
  }
  EXPECT_EQ(controller().count, 5);
  EXPECT_FALSE(interactable("rightbtn"));
  EXPECT_FLOAT_EQ(pageX(4), -2000.0f);
  EXPECT_FLOAT_EQ(pageX(5), 0.0f);
  // The same check at the other end, again past the disabled button.
  controller().RightFun();
  frames(40);
  EXPECT_EQ(controller().count, 5);
  EXPECT_FLOAT_EQ(pageX(5), 0.0f);
  EXPECT_TRUE(interactable("Leftbtn"));

  ASSERT_TRUE(press("Leftbtn"));
  frames(40);
  EXPECT_EQ(controller().count, 4);
  // Going back, the page that leaves returns to its waiting place on the right.
  EXPECT_FLOAT_EQ(pageX(5), 2000.0f);
  EXPECT_FLOAT_EQ(pageX(4), 0.0f);
  EXPECT_TRUE(interactable("rightbtn"));
}

TEST_F(LevelList, MissionIsTypedAfterADelayAndRestartsOnAChoice) {
  openWith(2);
  // The texts are indexed from 0, so entry 1 belongs to level 2, the one chosen on opening.
  const std::string m1 = controller().ObjectivesOfMission[1];
  const std::string m0 = controller().ObjectivesOfMission[0];
  ASSERT_FALSE(m1.empty());
  // After 0.2 s nothing may be typed yet; after 0.45 s there must be some text but not all of it.
  seconds(0.2);
  EXPECT_EQ(label("MissionDescription"), "");
  seconds(0.25);
  const std::string part = label("MissionDescription");
  EXPECT_FALSE(part.empty());
  EXPECT_LT(part.size(), m1.size());
  // What is shown has to be the beginning of the text, not just something shorter.
  EXPECT_EQ(m1.compare(0, part.size(), part), 0);
  seconds(10);
  EXPECT_EQ(label("MissionDescription"), m1);

  ASSERT_TRUE(press("LevelBtns0"));
  seconds(0.3);
  EXPECT_EQ(label("MissionDescription"), m1);  // the old text stays until the delay is over
  seconds(10);
  EXPECT_EQ(label("MissionDescription"), m0);
}

TEST_F(LevelList, PulseBreathesOnRealTimeAndStopsWhenDisabled) {
  openWith(1);
  // At this scale the 30 frames below add up to only 0.00005 s of scaled time, so a visible pulse
  // can come only from real time.
  engine().clock().setTimeScale(0.0001f);
  sl::Object& b = button(1);
  float smallest = 1.0f;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    smallest = std::min(smallest, b.localScale().x);
  }
  EXPECT_NEAR(smallest, 0.98f, 0.002f);
  // Disabling holds the scale where it was; enabling puts it back to 1 at once, before a frame is
  // stepped.
  b.get<game::BubbleFast>()->setEnabled(false);
  const float held = b.localScale().x;
  frames(20);
  EXPECT_FLOAT_EQ(b.localScale().x, held);
  b.get<game::BubbleFast>()->setEnabled(true);
  EXPECT_FLOAT_EQ(b.localScale().x, 1.0f);
}

TEST_F(LevelList, CashLabelFollowsTheBalanceEveryFrame) {
  openWith(1, [] { sl::prefs().setInt(keys::Earning, 2150); });
  frames(1);
  EXPECT_EQ(label("LevelCashText"), "2150");
  // The store is changed behind the scene's back, with no event, and the label still has to follow
  // within one frame.
  sl::prefs().setInt(keys::Earning, 2250);
  frames(1);
  EXPECT_EQ(label("LevelCashText"), "2250");
}

TEST_F(LevelList, PlayAndBackHoldTheirLoadsBehindTheLoadingPanel) {
  openWith(3);
  ASSERT_TRUE(press("Back"));
  EXPECT_TRUE(active("Loading"));
  EXPECT_EQ(sl::prefs().getInt(keys::FromSplash), 0);
  EXPECT_EQ(sl::prefs().getString(keys::GamePlay), "NotGame");
  // A second of waiting must not change the scene; the load goes ahead only when LoadButton is
  // pressed.
  seconds(1.0);
  EXPECT_EQ(engine().scenes().currentName(), "LevelSelection");
  ASSERT_TRUE(press("LoadButton"));
  frames(2);
  EXPECT_EQ(engine().scenes().currentName(), "Garage");
}

TEST_F(LevelList, FreeCashAsksForTheVideoOnlyWithANetwork) {
  openWith(1, [] {
    // Both flags start at 1, so a 0 later proves that the button cleared them.
    sl::prefs().setInt(keys::Earn1000, 1);
    sl::prefs().setInt(keys::GamePlayReward, 1);
  });
  engine().platform().setReachable(false);
  ASSERT_TRUE(press("WatchVideoFuncShow"));
  EXPECT_TRUE(active("WatchVideo"));
  ASSERT_TRUE(press("FreeCashAd"));
  EXPECT_FALSE(active("WatchVideo"));
  ASSERT_TRUE(engine().platform().toast().has_value());
  EXPECT_EQ(engine().platform().toast()->text, "No Internet");
  // Offline the dialog closes with a toast, but the flag must stay as it was, since no video was
  // asked for.
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 1);

  engine().platform().setReachable(true);
  // Emptied here so that a FreeCash entry found below can only come from the press that follows.
  game::AdsLoader::instance->clearCalls();
  ASSERT_TRUE(press("WatchVideoFuncShow"));
  ASSERT_TRUE(press("FreeCashAd"));
  EXPECT_FALSE(active("WatchVideo"));
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 0);
  EXPECT_EQ(sl::prefs().getInt(keys::GamePlayReward), 0);
  const auto& calls = game::AdsLoader::instance->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FreeCash"), calls.end());
}

TEST_F(LevelList, PrivacyAndMoreGamesOpenTheirPages) {
  openWith(1);
  ASSERT_TRUE(press("PrivacyPolicyOpen"));
  EXPECT_TRUE(active("PrivacyPolicy"));
  ASSERT_TRUE(press("VisitWeb"));
  EXPECT_EQ(sl::prefs().getInt(keys::Privacy), 1);
  ASSERT_TRUE(press("AcceptFunc"));
  EXPECT_FALSE(active("PrivacyPolicy"));
  ASSERT_TRUE(press("MoreApp"));
  const auto& urls = engine().platform().openedUrls();
  // Exactly two pages: accepting the policy opens none, and the order follows the presses.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], controller().privacyPolicyUrl);
  EXPECT_EQ(urls[1], controller().developerPageUrl);
}

TEST_F(LevelList, RateButtonOpensTheRateDialogUntilRated) {
  openWith(1);
  EXPECT_FALSE(active("MainPanel"));
  ASSERT_TRUE(press("RateUsDialoge"));
  EXPECT_TRUE(active("MainPanel"));
  ASSERT_TRUE(press("Canvas/RateUs/MainPanel/Box/SubmitButton"));
  EXPECT_FALSE(active("MainPanel"));
  EXPECT_EQ(sl::prefs().getInt(keys::RateUs), 1);
  // Once RateUs is 1 the same button must no longer bring up the dialog.
  ASSERT_TRUE(press("RateUsDialoge"));
  EXPECT_FALSE(active("MainPanel"));
}

TEST_F(LevelList, NegativeFrontierIsLoggedAndStartsOver) {
  // Has to exist before the list opens, as the message is logged while the scene starts.
  sl::LogCapture logs;
  openWith(-4);
  EXPECT_TRUE(logs.contains("UnlockedLevel -4"));
  EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 1);
  EXPECT_TRUE(pulsing(1));
}

}  // namespace
