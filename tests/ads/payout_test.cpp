/*
 * Checks when a watched ad turns into money and how much. A free-cash request sets a flag in the
 * preferences, a network's callback reports the reward on the main thread, and the payout reads
 * the flags, adds to the balance and clears the request. The tests cover the payout table alone,
 * then whole ads that are watched, closed early, skipped or failed, and finally late or repeated
 * callbacks and scene changes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ads_fixture.h"
#include "game/ads/adreel_ads_helper.h"
#include "engine/ui/label.h"
#include "game/ads/on_rewarded_complete.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"

namespace {

using sl::AdOutcome;

class Payout : public AdsHarness {};

TEST_F(Payout, TableOfFlags) {
  struct Case {
    const char* offer;
    int freeCash, gamePlayReward, earn1000, doubleDaily, daily;
    int paid;
    int doubleAfter;
  };
  // A plain request pays 100, and the pause menu's flag makes it 1000. The double daily flag adds
  // the daily amount and replaces the plain 100, so it gives 250 alone but 1000 + 250 = 1250 with
  // the pause flag. Without an open request, or with a gameplay reward pending, nothing is paid.
  const Case cases[] = {
      {"level list, garage, gameplay", 1, 0, 0, 0, 0, 100, 0},
      {"pause menu", 1, 0, 1, 0, 0, 1000, 0},
      {"double daily reward", 1, 0, 0, 1, 250, 250, 0},
      {"double daily reward after a pause offer", 1, 0, 1, 1, 250, 1250, 0},
      {"no open request", 0, 0, 0, 0, 0, 0, 0},
      {"a gameplay reward pending", 1, 1, 0, 0, 0, 0, 0},
      {"no open request, double flag kept", 0, 0, 0, 1, 250, 0, 1},
  };
  bootAds(0);
  for (const Case& c : cases) {
    sl::PrefStore& p = prefs();
    // Every flag is written anew for each case, because a payout clears some of them and leaves
    // others.
    p.setInt("Earning", 500);
    p.setInt("FreeCash", c.freeCash);
    p.setInt("GamePlayReward", c.gamePlayReward);
    p.setInt("Earn1000", c.earn1000);
    p.setInt("DoubleDailyReward", c.doubleDaily);
    p.setInt("dailyReward", c.daily);
    game::OnRewardedComplete::instance->GiveReward();
    EXPECT_EQ(p.getInt("Earning"), 500 + c.paid) << c.offer;
    EXPECT_EQ(p.getInt("DoubleDailyReward"), c.doubleAfter) << c.offer;
    // Only a payout clears the request; a refused one leaves the flag as it was.
    EXPECT_EQ(p.getInt("FreeCash"), c.paid > 0 ? 0 : c.freeCash) << c.offer;
    EXPECT_EQ(p.getInt("Earn1000"), c.earn1000) << c.offer;  // never touched
  }
}

// A free-cash request through each reward-paying network in turn.
TEST_F(Payout, EachNetworkPaysOnlyForAnAdWatchedToItsEnd) {
  game::AdsLoader& ads = bootAds(0);
  for (int i = 0; i < 4; ++i) {
    ads.FreeCash();
    const std::string net = shown();
    ASSERT_FALSE(net.empty());
    closeAd();  // before its end
    EXPECT_EQ(earning(), 0) << net << " closed early";
    EXPECT_EQ(prefs().getInt("FreeCash"), 1) << "the request stays open";
  }
  // The first four requests brought the rotation back to its start, so this round meets the same
  // networks. The balance grows by 100 each time, to 400 after the fourth.
  for (int i = 0; i < 4; ++i) {
    ads.FreeCash();
    const std::string net = shown();
    ASSERT_FALSE(net.empty());
    watchToEnd();
    EXPECT_EQ(earning(), 100 * (i + 1)) << net;
    EXPECT_EQ(prefs().getInt("FreeCash"), 0) << net;
  }
}

TEST_F(Payout, SkippingViewersAndFailingShowsPayNothing) {
  game::AdsLoader& ads = bootAds(0);
  allOutcomes(AdOutcome::Skip);
  ads.FreeCash();
  EXPECT_FALSE(shown().empty());
  watchToEnd();
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(earning(), 0);
  allOutcomes(AdOutcome::Fail);
  sl::LogCapture log;
  // Four requests give each network in the rotation a turn, which brings up both failure messages
  // checked below.
  for (int i = 0; i < 4; ++i) ads.FreeCash();
  watchToEnd();
  EXPECT_EQ(earning(), 0);
  EXPECT_TRUE(log.contains("The ad failed to be shown."));
  EXPECT_TRUE(log.contains("RewardedVideoAdShowFailedEvent() error: "));
}

TEST_F(Payout, ThePlainAdreelVideoNeverPays) {
  game::AdsLoader& ads = bootAds(0);
  // The request is opened by hand so that a payout would be possible; the zero balance then comes
  // from the kind of ad.
  prefs().setInt("FreeCash", 1);
  ads.ShowAdreel_VideoAd();
  EXPECT_EQ(shown(), "Adreel Video");
  sl::LogCapture log;
  watchToEnd();
  EXPECT_TRUE(log.contains("The ad was successfully shown."));
  EXPECT_EQ(earning(), 0);
  EXPECT_EQ(prefs().getInt("FreeCash"), 1);
  EXPECT_FALSE(game::AdreelAdsHelper::lastWasVideo());
}

TEST_F(Payout, CallbacksWaitForTheMainThreadAndPayOnce) {
  game::AdsLoader& ads = bootAds(0);
  // The rotation is set to AppLovin because the messages below are sent through that network's own
  // channel.
  ads.RewardedOnlyCounter = 1;  // AppLovin
  ads.FreeCash();
  ASSERT_EQ(shown(), "AppLovin Rewarded video");
  watchToEnd();
  ASSERT_EQ(earning(), 100);

  // The same reward message again, from another thread, for a new request.
  prefs().setInt("FreeCash", 1);
  // join() makes sure the message has been sent before the balance is checked, so the unchanged
  // 100 isn't just a matter of timing.
  std::thread([this] { engine().platform().ads().applovin.emit("REWARDAPPROVEDINFO|10|coins"); }).join();
  EXPECT_EQ(earning(), 100) << "nothing runs before the main thread takes it";
  sl::LogCapture log;
  frames(1);
  EXPECT_TRUE(log.contains("REWARDAPPROVEDINFO|10|coins"));
  EXPECT_EQ(earning(), 100) << "a second reward for one ad pays nothing";
  EXPECT_EQ(prefs().getInt("FreeCash"), 1);

  // A garbled amount is logged; the watched ad still pays once.
  ads.RewardedOnlyCounter = 1;
  ads.FreeCash();
  ASSERT_EQ(shown(), "AppLovin Rewarded video");
  // closeAd() would also run a frame. Closing the screen directly lets the reward message go out
  // before the next frame handles anything.
  engine().platform().ads().screen.close();
  engine().platform().ads().applovin.emit("REWARDAPPROVEDINFO|lots|coins");
  frames(1);
  EXPECT_TRUE(log.contains("reward message without a readable amount"));
  EXPECT_EQ(earning(), 200);
}

TEST_F(Payout, AnUnreachableNetworkMakesAppLovinRewardsPayNothing) {
  game::AdsLoader& ads = bootAds(0);
  ads.RewardedOnlyCounter = 1;
  ads.FreeCash();
  // The connection drops while the ad is already up, so the showing itself succeeds and only the
  // reward is refused.
  engine().platform().setReachable(false);
  watchToEnd();
  EXPECT_EQ(earning(), 0);
}

TEST_F(Payout, InGamePlayTheLevelTotalShowsTheNewBalance) {
  game::AdsLoader& ads = bootAds(0, "GamePlay");
  prefs().setInt("Earning", 40);
  ads.FreeCash();
  watchToEnd();
  EXPECT_EQ(earning(), 140);
  ASSERT_TRUE(game::GameManager::instance && game::GameManager::instance->TotalEarnText);
  EXPECT_EQ(game::GameManager::instance->TotalEarnText->text(), "140");
  game::PauseSettings* ps = game::PauseSettings::instance.get();
  // A label missing from the scene stops the test here instead of crashing it on the reads below.
  ASSERT_TRUE(ps && ps->GamePlayCashText && ps->FaileEarntext && ps->shopearn);
  EXPECT_EQ(ps->GamePlayCashText->text(), "140");
  EXPECT_EQ(ps->FaileEarntext->text(), "140");
  EXPECT_EQ(ps->shopearn->text(), "140");
}

TEST_F(Payout, ARewardAfterItsSceneIsGoneStillPaysAndTouchesNoOldLabel) {
  game::AdsLoader& ads = bootAds(0, "GamePlay");
  ads.FreeCash();
  // The request was made in GamePlay, but the ad ends in Garage. The payout must therefore not
  // depend on the old scene's manager or labels.
  engine().scenes().switchNow("Garage");
  watchToEnd();
  EXPECT_EQ(earning(), 100);
}

}  // namespace
