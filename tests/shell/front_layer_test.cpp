/*
 * Plays the way from the splash into the garage with simulated presses, stored preferences and
 * stepped time, then checks which panels show, what is stored and which scene is current. A scene
 * acts on the preferences it finds when it opens, so the tests write them before the switch, in
 * openGarage's callback or between starting the host and switchNow. FromSplash decides whether the
 * tap screen comes up, FirstAttempt whether the bonus is offered, and the last claim day whether a
 * daily reward is due.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_runner.h"
#include "engine/core/log.h"
#include "game/shell/main_menu.h"
#include "garage/garage_fixture.h"

namespace {

class FrontLayer : public GarageHarness {
 protected:
  // A scene without a TapButton counts as not tappable, because the first test stops the second
  // from reading a missing button.
  bool tappable() { return button("TapButton") && button("TapButton")->interactable(); }
};

TEST_F(FrontLayer, SplashMarksTheStartAndOpensTheGarageAfterItsPause) {
  boot();  // the game's own first scene
  EXPECT_EQ(engine().scenes().currentName(), "Splash");
  EXPECT_EQ(prefs().getInt("FromSplash"), 1);
  EXPECT_FALSE(engine().platform().screenSleepAllowed());
  EXPECT_EQ(engine().platform().targetFrameRate(), 60);
  EXPECT_TRUE(active("ClaimReward"));  // a first start offers the bonus
  // The two waits bracket the splash's pause: still there after 3.4 s, gone by 3.9 s.
  seconds(3.4);
  EXPECT_EQ(engine().scenes().currentName(), "Splash");
  EXPECT_FALSE(active("Loading"));
  seconds(0.5);
  EXPECT_EQ(engine().scenes().currentName(), "Garage");
  EXPECT_EQ(prefs().getInt("GamePlay"), 1);
  EXPECT_EQ(prefs().getInt("FirstAttempt"), 0);  // let pass: the garage offers it again
  // ...after the profile and the privacy notice.
  EXPECT_TRUE(active("loginDialogue"));
  EXPECT_FALSE(active("FirstTimeBonus"));
}

TEST_F(FrontLayer, SplashBonusSetsTheBalanceAndCelebrates) {
  // Starting the host without a scene leaves room to store the balance before Splash opens.
  bootWithoutScene().ensureStarted();
  prefs().setInt("Earning", 5000);
  ASSERT_TRUE(engine().scenes().switchNow("Splash"));
  frames(1);
  EXPECT_TRUE(press("Claim"));
  // Claiming sets the balance and does not add to it: 5000 becomes 2000, not 7000.
  EXPECT_EQ(prefs().getInt("Earning"), 2000);
  EXPECT_EQ(prefs().getInt("FirstAttempt"), 1);
  EXPECT_FALSE(active("ClaimReward"));
  EXPECT_TRUE(active("CongoBar"));
  EXPECT_TRUE(active("Particles"));
  seconds(3.0);
  EXPECT_EQ(engine().scenes().currentName(), "Splash");
  // The load started at the scene's opening does not wait for the party.
  seconds(1.0);
  EXPECT_EQ(engine().scenes().currentName(), "Garage");
  EXPECT_FALSE(active("FirstTimeBonus"));
}

TEST_F(FrontLayer, SplashWithTheBonusTakenOffersNothing) {
  bootWithoutScene().ensureStarted();
  prefs().setInt("FirstAttempt", 1);
  ASSERT_TRUE(engine().scenes().switchNow("Splash"));
  frames(1);
  EXPECT_FALSE(active("ClaimReward"));
}

TEST_F(FrontLayer, ReturnFromTheLevelListGoesStraightToTheGarage) {
  openGarage([&] { prefs().setInt("FromSplash", 0); });
  EXPECT_FALSE(active("TapButton"));
  EXPECT_TRUE(active("TapScreen"));
  // Longer than the 2.1 s after which the tap is let through in the next test, so a late check
  // would have had time to bring the button up.
  seconds(2.5);
  EXPECT_FALSE(active("TapButton"));
}

TEST_F(FrontLayer, FromTheSplashTheTapWaitsForTheRewardCheck) {
  openGarage([&] { prefs().setInt("FromSplash", 1); });
  EXPECT_TRUE(active("TapButton"));
  EXPECT_FALSE(active("TapScreen"));
  EXPECT_FALSE(tappable());
  // At this scale 2.1 s of frames make about 0.0002 s of game time, so a wait counted in game time
  // would leave the button off.
  engine().clock().setTimeScale(0.0001f);  // real time
  seconds(2.1);
  EXPECT_TRUE(tappable());
  engine().clock().setTimeScale(1.0f);
  EXPECT_TRUE(press("TapButton"));
  EXPECT_FALSE(active("TapButton"));
  EXPECT_TRUE(active("TapScreen"));
  EXPECT_TRUE(active("Header"));
}

TEST_F(FrontLayer, AnUnknownSplashMarkLeavesTheMainScreen) {
  // Has to exist before the garage opens, because the message is logged during the opening.
  sl::LogCapture logs;
  openGarage([&] { prefs().setInt("FromSplash", 7); });
  EXPECT_FALSE(active("TapButton"));
  EXPECT_TRUE(active("TapScreen"));
  EXPECT_TRUE(logs.contains("\"FromSplash\" is 7"));
}

TEST_F(FrontLayer, WithoutANetworkTheTapStillLetsThePlayerIn) {
  bootWithoutScene().ensureStarted();
  engine().platform().setReachable(false);
  prefs().setInt("FromSplash", 1);
  prefs().setInt("FirstAttempt", 1);
  prefs().setInt("PolicyTut", 1);
  // Today's day number as the last claim means no reward is due, so no claim panel can hold back
  // the tap.
  prefs().setInt(sl::DailyReward::kLastDayKey, static_cast<int>(kNoon / kDay));
  ASSERT_TRUE(engine().scenes().switchNow("Garage"));
  frames(1);
  EXPECT_TRUE(tappable());
}

TEST_F(FrontLayer, DailyRewardClaimThenTheOfferThenTheGarageAgain) {
  openGarage([&] {
    prefs().setInt("FromSplash", 1);
    // Claimed yesterday with a streak of 2, so this is the third day in a row: it pays 300 and
    // takes 50 to 350.
    prefs().setInt(sl::DailyReward::kLastDayKey, static_cast<int>(kNoon / kDay) - 1);
    prefs().setInt(sl::DailyReward::kStreakKey, 2);
    prefs().setInt("Earning", 50);
  });
  EXPECT_TRUE(active("ClaimReward"));
  seconds(2.5);
  EXPECT_FALSE(tappable());  // the claim panel is up
  EXPECT_TRUE(press("claimButton"));
  EXPECT_EQ(prefs().getInt("Earning"), 350);
  EXPECT_EQ(prefs().getInt("dailyReward"), 300);
  EXPECT_FALSE(active("ClaimReward"));
  EXPECT_TRUE(active("DoubleDialoge"));
  EXPECT_EQ(label("FrontCanvas/DoubleDialoge/Box/Amount"), "+300");

  // Without a network the offer stays and nothing is stored.
  engine().platform().setReachable(false);
  EXPECT_TRUE(press("DoubleReward"));
  EXPECT_TRUE(active("DoubleDialoge"));
  EXPECT_EQ(prefs().getInt("DoubleDailyReward"), 0);
  ASSERT_TRUE(engine().platform().toast());
  EXPECT_EQ(engine().platform().toast()->text, "No Internet");
  seconds(3.0);
  EXPECT_EQ(engine().scenes().currentName(), "Garage");
  // A reopened garage has the same scene name, so the canvas's address is kept to tell the new
  // build from the old. It is only compared, never read through.
  sl::Object* before = find("FrontCanvas");

  engine().platform().setReachable(true);
  EXPECT_TRUE(press("DoubleReward"));
  EXPECT_EQ(prefs().getInt("DoubleDailyReward"), 1);
  EXPECT_FALSE(active("DoubleDialoge"));
  EXPECT_TRUE(adCalled("FreeCash"));
  // The garage opens afresh two seconds later, with no reward due now.
  seconds(2.6);
  EXPECT_NE(find("FrontCanvas"), before);
  EXPECT_FALSE(active("ClaimReward"));
  EXPECT_EQ(prefs().getInt("FromSplash"), 1);
  EXPECT_TRUE(active("TapButton"));
}

TEST_F(FrontLayer, TurningTheOfferDownAlsoReopensTheGarage) {
  // Day 0 is long past and no streak is set here, so the claim pays 100, not the 300 of the third
  // day above.
  openGarage([&] { prefs().setInt(sl::DailyReward::kLastDayKey, 0); });
  EXPECT_TRUE(press("claimButton"));
  EXPECT_EQ(prefs().getInt("Earning"), 100);
  sl::Object* before = find("FrontCanvas");
  EXPECT_TRUE(press("ClaimComplete"));
  EXPECT_FALSE(active("DoubleDialoge"));
  seconds(2.6);
  EXPECT_NE(find("FrontCanvas"), before);
  EXPECT_EQ(prefs().getInt("DoubleDailyReward"), 0);
}

TEST_F(FrontLayer, NoDailyRewardBeforeTheFirstTimeBonus) {
  // Setting the balance to the bonus must not swallow a reward just paid.
  openGarage([&] {
    prefs().setInt("FirstAttempt", 0);
    prefs().setInt(sl::DailyReward::kLastDayKey, 0);
  });
  EXPECT_FALSE(active("ClaimReward"));
  EXPECT_TRUE(active("FirstTimeBonus"));
}

TEST_F(FrontLayer, IronAsksTheIronSourceAdapterDirectly) {
  openGarage();
  int shown = 0;
  // The hook counts its calls and reports success. It is static but holds a reference to the local
  // count, so it has to be emptied before the test returns.
  game::MainMenu::showIronSourceRewarded = [&] { return ++shown > 0; };
  engine().findAnyByName("MainMenu")->get<game::MainMenu>()->Iron();
  game::MainMenu::showIronSourceRewarded = {};
  EXPECT_EQ(prefs().getInt("FreeCash"), 1);
  EXPECT_EQ(shown, 1);
}

// The way in, as a player's script takes it: first start, bonus, the
// garage, a vehicle too dear, cash, the purchase, paint, the level list.
TEST_F(FrontLayer, FirstStartToTheLevelListByScript) {
  app::GameHost& host = bootWithoutScene();
  host.engine().platform().setReachable(true);
  std::ostringstream out;
  app::ScriptRunner runner(host, out);
  // The balance runs from 2000 (bonus) to 2100 (first daily reward), too little for the second
  // vehicle, so its dialog stays shut. Set to 2500, it is spent to exactly 0. The waits of 2.5 s
  // and 2.1 s cover the garage's reopening and then the delay before the tap is let through.
  const std::string script = R"(
frames 1
expect scene Splash
press Claim
expect pref Earning 2000
until active TapButton 10
press inputField
type Ana
press storeName
expect active loginDialogue false
frames 1
press AcceptFunc
until active LanguageSelection 2
press ChangeLanguage0
press AfterLanguageselect
until active ClaimReward 2
press claimButton
expect pref Earning 2100
press ClaimComplete
wait 2.5
expect active ClaimReward false
wait 2.1
press TapButton
expect label PriceText OWNED
press RightBtn
expect active Buybtn true
expect active selectbtn false
press Buybtn
expect active UnLockDialoge false
set int Earning 2500
press Buybtn
press UnlockYes
expect pref Earning 0
expect label PriceText OWNED
press PaintShop
press ColorButtons1
press BuyColorBtn
press ColorButtons1
expect pref Car1ColorIndex 1
press ColorPanelOff
press PaintToCar1
expect pref PaintCar1Texture 1
press selectbtn
expect pref Vehicle 1
until active LoadButton 5
press LoadButton
frames 2
expect scene LevelSelection
)";
  EXPECT_TRUE(runner.runText(script, "first-start")) << runner.error();
}

}  // namespace
