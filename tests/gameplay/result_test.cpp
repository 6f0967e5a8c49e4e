/*
 * Checks what a level result does once the level is over: stars and earnings tier, the delayed
 * payment, the chain of counters on the panel, the rate dialog with its once-only bookkeeping, the
 * failed panel, and the unlocking of the next level. Most tests boot the GamePlay scene, put the
 * level manager into its finished state and show the completion panel, whose activation sets the
 * chain going. From there time moves only as the test steps frames, so checks made between steps
 * see the chain part-way. What was really paid is read from the prefs, what the player sees from
 * the labels, and the two differ while a counter runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/star_fx_controller.h"
#include "game/gameplay/unlock_mechanizm.h"
#include "game/progress/pref_keys.h"
#include "harness.h"
#include "press.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

// A level result driven directly: the level manager's fields are set as the
// finish leaves them, then the level-complete panel is shown.
class Result : public GameHarness {
 protected:
  // `level` counts from 1, as the stored pref does, while `gm.Levels` is indexed from 0. With
  // `rated` at 1 the chain passes the rate dialog by; 0 makes it stop there. The prefs have to be
  // written before the frames are stepped, because the scene comes up in those frames and reads
  // them.
  GameManager& start(int level, int earning, int rated = 1) {
    bootWithoutScene("GamePlay");
    sl::prefs().setInt(keys::Level, level);
    sl::prefs().setInt(keys::GameTutorial, 1);  // the instruction panel seen before
    sl::prefs().setInt(keys::Earning, earning);
    sl::prefs().setInt(keys::RateUs, rated);
    frames(2);
    GameManager& gm = *GameManager::instance;
    // As at the finish: clock and elapsed counter stopped.
    gm.gameOver = true;
    gm.IsComplete = true;
    gm.IsOver = true;
    return gm;
  }
  // The panel goes active last because activation already books the stars from `mytime`, before
  // another frame runs. The coins are set both on the manager and on the level's own entry; the
  // tier test sets only the level's entry and still gets its coins paid.
  void complete(GameManager& gm, float secondsLeft, int coins, float elapsed = 23.5f) {
    gm.mytime = secondsLeft;
    gm.CoinsCollected = coins;
    gm.Levels[static_cast<size_t>(gm.LevelNo)].CollectedCoins = coins;
    gm.EndTime_GameOver = elapsed;
    gm.LevelComplete->setActive(true);
  }
  // Steps until the star display has had the earnings paid.
  void untilPaid(GameManager& gm) {
    auto* fx = gm.LevelComplete->get<game::starFxController>();
    ASSERT_TRUE(within(3.0, [&] { return fx->isEnd; }));
  }
  // An empty reference gives a text no counter shows, so a comparison fails with a readable
  // message instead of dereferencing null.
  std::string label(const sl::Ref<sl::Label>& l) { return l ? l->text() : "<none>"; }
  // The tick belongs to the label's own object, so each counter can be told apart; the label must
  // exist and carry an audio source.
  bool ticking(const sl::Ref<sl::Label>& l) { return l->object().get<sl::AudioSource>()->isActiveAndEnabled(); }
  bool called(const std::string& call) {
    // Matches the whole recorded call, arguments included, so a different total or level does not
    // count.
    const auto& c = game::AdsLoader::instance->calls();
    return std::find(c.begin(), c.end(), call) != c.end();
  }
  int count(const sl::LogCapture& logs, const std::string& text) {
    return static_cast<int>(std::count_if(logs.lines().begin(), logs.lines().end(),
                                          [&](const auto& l) { return l.text == text; }));
  }
  // Steps until pred holds, at most `limit` seconds; false if it never did.
  template <class Pred>
  bool within(double limit, Pred pred) {
    // The predicate is tested before each step, so one that already holds costs no frame, and once
    // more after the loop so that the last frame counts. A limit of 0.5 allows 30 frames.
    for (int i = 0; i < static_cast<int>(limit * 60) && !pred(); ++i) frames(1);
    return pred();
  }
};

TEST_F(Result, TheWorkedExamplePaysSixHundredThirtyFiveAndRunsTheWholeChain) {
  GameManager& gm = start(4, 1000);
  game::LevelsInfo& info = gm.Levels[3];
  // Fixing the middle bonus makes the total checkable by hand: 12 coins give 120, 7.3 s left give
  // 14.6 rounded to 15, and 120 + 500 + 15 = 635.
  info.Level2StarEarning = 500;
  sl::LogCapture logs;
  complete(gm, 7.3f, 12);

  // Stars one delay apart; the earnings one delay after the last.
  auto& fx = *gm.LevelComplete->get<game::starFxController>();
  ASSERT_EQ(fx.starFX.size(), 3u);
  // The checks fall at 0.4, 0.6, 1.1 and 1.6 s after the panel opens, on either side of delays of
  // about half a second. With 7.3 s left only two stars are earned, so at 1.6 s the third is still
  // dark although the display has ended and paid.
  seconds(0.4);
  EXPECT_FALSE(fx.starFX[0]->activeSelf());
  seconds(0.2);
  EXPECT_TRUE(fx.starFX[0]->activeSelf());
  EXPECT_FALSE(fx.starFX[1]->activeSelf());
  seconds(0.5);
  EXPECT_TRUE(fx.starFX[1]->activeSelf());
  EXPECT_EQ(sl::prefs().getInt(keys::Earning), 1000) << "paid before the last delay";
  seconds(0.5);
  EXPECT_FALSE(fx.starFX[2]->activeSelf());
  EXPECT_TRUE(fx.isEnd);

  // Paid at once, with every store write of a result.
  sl::PrefStore& st = sl::prefs();
  EXPECT_EQ(gm.CoinsCalculate, 120);
  EXPECT_FLOAT_EQ(gm.TimeReward, 2.0f * 7.3f);
  EXPECT_EQ(gm.TotalEarnCalculate, 635);
  EXPECT_EQ(st.getInt(keys::Earning), 1635);
  // The balance from before the payment is kept, and the label still shows it: the store is
  // already at 1635 while the screen says 1000.
  EXPECT_EQ(st.getInt(keys::LastStoredEar), 1000);
  EXPECT_EQ(st.getInt(keys::EarnSpeed), info.Earn_speed[1]);
  EXPECT_EQ(st.getInt(keys::StarsIn(4)), 2);
  EXPECT_FLOAT_EQ(st.getFloat(keys::TimeInMission(4)), 23.5f);
  EXPECT_EQ(label(gm.TotalEarnText), "1000");

  // Coin count-up at 80 a second with its tick.
  seconds(0.5);
  EXPECT_TRUE(ticking(gm.CoinsText_GameOver));
  EXPECT_FALSE(ticking(gm.TimeText_GamOver));
  // Half a second at 80 a second is about 40, and 120 takes 1.5 s, so the wide bounds catch the
  // counter on its way without depending on the exact frame.
  const int shown = std::stoi(label(gm.CoinsText_GameOver));
  EXPECT_GT(shown, 20);
  EXPECT_LT(shown, 120);
  ASSERT_TRUE(within(2.0, [&] { return label(gm.CoinsText_GameOver) == "120"; }));
  EXPECT_FALSE(ticking(gm.CoinsText_GameOver));

  // Time, then the total; the analytics call comes as the total arrives.
  ASSERT_TRUE(within(1.0, [&] { return label(gm.TimeText_GamOver) == "15"; }));
  ASSERT_TRUE(within(1.0, [&] { return ticking(gm.ScoreText_GameOver); }));
  EXPECT_FALSE(called("MissionResultEventLog(635,1)"));
  ASSERT_TRUE(within(10.0, [&] { return label(gm.ScoreText_GameOver) == "635"; }));
  EXPECT_TRUE(called("MissionResultEventLog(635,1)"));
  EXPECT_EQ(count(logs, "rate"), 1);
  frames(1);
  EXPECT_FALSE(ticking(gm.ScoreText_GameOver));

  // Already rated: straight to the bookkeeping, then the balance counts up.
  seconds(0.6);
  EXPECT_TRUE(logs.contains("Close Rate Chala"));
  EXPECT_EQ(count(logs, "RateShown"), 1);
  EXPECT_EQ(st.getInt(keys::RateShown), 1);
  EXPECT_EQ(label(gm.AnimTextEnd), "635");
  seconds(0.5);
  // The balance is counting up, and every step of it shows the coin effect.
  EXPECT_GT(std::stoi(label(gm.TotalEarnText)), 1000);
  EXPECT_TRUE(gm.coinEffect->activeSelf());
  ASSERT_TRUE(within(10.0, [&] { return label(gm.TotalEarnText) == "1635"; }));
  // The total runs down to 0 as the balance runs up from 1000 to 1635.
  EXPECT_EQ(label(gm.ScoreText_GameOver), "0");
  EXPECT_EQ(st.getInt(keys::Earning), 1635) << "the count-up only shows what was paid";

  // A second close of the rate dialog books nothing again.
  gm.CloseRate();
  // `RateShown` was set to 1 by the first close, and that stored flag keeps the bookkeeping from
  // running twice.
  EXPECT_EQ(count(logs, "RateShown"), 1);
}

// Tiers by the seconds left, the boundaries included, and the rounding of
// the time bonus (halves to even).
TEST_F(Result, TiersStarsAndRoundingFollowTheSecondsLeft) {
  struct Case {
    float t;
    int stars;
    int tier;  // 0 top, 1 middle, 2 lowest
  };
  // Both limits belong to the higher tier: 10.0 still gives three stars and 9.99 two, 5.0 gives
  // two and 4.99 one.
  const Case cases[] = {{12.0f, 3, 0}, {10.0f, 3, 0}, {9.99f, 2, 1}, {7.3f, 2, 1}, {6.25f, 2, 1},
                        {6.75f, 2, 1}, {5.0f, 2, 1},  {4.99f, 1, 2}, {0.0f, 1, 2}};
  GameManager& gm = start(1, 0);
  const game::LevelsInfo& info = gm.Levels[0];
  // Ordered by tier, best first, so that `tier` indexes this array and `Earn_speed` alike.
  const int bonuses[3] = {info.Level1stRunEarning, info.Level2StarEarning, info.Level1StarEarning};
  for (const Case& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t));
    gm.mytime = c.t;
    gm.Levels[0].CollectedCoins = 3;
    gm.LevelComplete->setActive(true);
    EXPECT_EQ(sl::prefs().getInt(keys::StarsIn(1)), c.stars);
    EXPECT_EQ(gm.LevelComplete->get<game::starFxController>()->ea, c.stars);
    const int before = sl::prefs().getInt(keys::Earning);
    // No frame is stepped in this loop, so the panel's delayed payment never comes due; the reward
    // is set and the earnings are worked out by hand, which pays exactly once per case.
    gm.TimeReward = 2.0f * c.t;
    gm.CalculateEarningMechanism();
    const int rounded = static_cast<int>(std::nearbyint(2.0f * c.t));
    EXPECT_EQ(gm.TotalEarnCalculate, 30 + bonuses[c.tier] + rounded);
    EXPECT_EQ(gm.tempearnspeed, info.Earn_speed[static_cast<size_t>(c.tier)]);
    EXPECT_EQ(sl::prefs().getInt(keys::Earning), before + gm.TotalEarnCalculate);
    // Hidden again so that the next case's `setActive(true)` is a real activation and books its
    // stars afresh.
    gm.LevelComplete->setActive(false);
  }
  // 12.5 and 13.5 round to the even neighbours.
  gm.mytime = 6.25f;
  // The tier comes from `mytime` and the rounded bonus from `TimeReward`, so the second sum can
  // use 13.5 and stay in the middle tier.
  gm.TimeReward = 12.5f;
  gm.CalculateEarningMechanism();
  EXPECT_EQ(gm.TotalEarnCalculate, 30 + bonuses[1] + 12);
  gm.TimeReward = 13.5f;
  gm.CalculateEarningMechanism();
  EXPECT_EQ(gm.TotalEarnCalculate, 30 + bonuses[1] + 14);
}

TEST_F(Result, WithoutCoinsTheTotalCountsUpRightAfterThePayment) {
  GameManager& gm = start(1, 200);
  complete(gm, 12.0f, 0);
  untilPaid(gm);
  // The 24 is twice the 12 seconds left. It is part of the total even though, without coins, the
  // time counter is skipped along with the coin counter.
  const int total = gm.Levels[0].Level1stRunEarning + 24;
  EXPECT_EQ(gm.TotalEarnCalculate, total);
  EXPECT_EQ(sl::prefs().getInt(keys::Earning), 200 + total);
  EXPECT_TRUE(ticking(gm.ScoreText_GameOver));
  EXPECT_FALSE(ticking(gm.CoinsText_GameOver));
  frames(2);
  EXPECT_GT(gm.TotalStartEarn, 0.0f);
  EXPECT_EQ(gm.currentDisplayScore, 0.0f) << "no coin count-up";
  EXPECT_EQ(gm.currentDisplayTime, 0.0f) << "no time count-up";
  ASSERT_TRUE(within(20.0, [&] { return label(gm.ScoreText_GameOver) == std::to_string(total); }));
  EXPECT_TRUE(called("MissionResultEventLog(" + std::to_string(total) + ",1)"));
}

// After the clock ran out the chain stops where a target is not above 0;
// the cash (never below the old balance) is paid all the same.
struct OutOfTime {
  int coins;
  float t;
  bool coinCount;  // the coin counter reaches its value
};
class ResultOutOfTime : public Result, public ::testing::WithParamInterface<OutOfTime> {};

TEST_P(ResultOutOfTime, ANonPositiveTargetEndsTheChainAndTakesNoCash) {
  const OutOfTime c = GetParam();
  GameManager& gm = start(1, 500);
  sl::LogCapture logs;
  complete(gm, c.t, c.coins);
  untilPaid(gm);
  // With 3 coins and -4 s this is 30 plus the lowest bonus minus 8. The coins count up to 30, then
  // the negative time target ends the chain. With no coins the chain goes straight to the total,
  // which is itself negative.
  const int expected = c.coins * 10 + gm.Levels[0].Level1StarEarning + static_cast<int>(std::nearbyint(2 * c.t));
  EXPECT_EQ(gm.TotalEarnCalculate, expected);
  EXPECT_EQ(sl::prefs().getInt(keys::Earning), 500 + std::max(expected, 0));
  EXPECT_EQ(sl::prefs().getInt(keys::StarsIn(1)), 1);
  seconds(3.0);
  EXPECT_EQ(label(gm.CoinsText_GameOver), c.coinCount ? std::to_string(c.coins * 10) : "0");
  EXPECT_EQ(gm.TotalStartEarn, 0.0f) << "no total count-up";
  EXPECT_FALSE(logs.contains("rate"));
  EXPECT_FALSE(called("MissionResultEventLog(" + std::to_string(expected) + ",1)"));
  seconds(1.0);
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 0) << "no bookkeeping, no balance count-up";
  EXPECT_EQ(label(gm.TotalEarnText), "500");
  // Nothing keeps ticking once its counter has stopped.
  EXPECT_FALSE(ticking(gm.CoinsText_GameOver));
  EXPECT_FALSE(ticking(gm.TimeText_GamOver));
  EXPECT_FALSE(ticking(gm.ScoreText_GameOver));
}

// The last argument names each case; the names must be unique and made of letters and digits, so a
// further case needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Cases, ResultOutOfTime,
                         ::testing::Values(OutOfTime{3, -4.0f, true},      // total still positive
                                           OutOfTime{0, -300.0f, false}),  // total below 0
                         [](const auto& info) { return info.param.coins ? "WithCoins" : "TotalBelowZero"; });

TEST_F(Result, TheRateDialogHoldsTheBalanceUntilThePlayerLeavesIt) {
  GameManager& gm = start(1, 0, /*rated=*/0);
  complete(gm, 12.0f, 0);
  untilPaid(gm);
  const int total = gm.TotalEarnCalculate;
  ASSERT_TRUE(within(20.0, [&] { return label(gm.ScoreText_GameOver) == std::to_string(total); }));
  seconds(0.6);
  ASSERT_TRUE(active("MainPanel"));
  seconds(2.0);
  // The money is already in the store; only the label waits for the dialog to close.
  EXPECT_EQ(label(gm.TotalEarnText), "0");
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 0);
  sl::Object* later = find("Canvas/RateUs/MainPanel/Panel/Close");
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(pressLikeFinger(engine(), later, "Close"));
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 1);
  ASSERT_TRUE(within(20.0, [&] { return label(gm.TotalEarnText) == std::to_string(total); }));
}

TEST_F(Result, EachAttemptStartsTheBookkeepingUnguarded) {
  bootWithoutScene("GamePlay");
  sl::prefs().setInt(keys::Level, 1);
  sl::prefs().setInt(keys::RateShown, 1);  // left over from the last attempt
  frames(2);
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 0);
  ASSERT_TRUE(game::UnlockMechanizm::instance);
  sl::LogCapture logs;
  game::UnlockMechanizm::instance->CheckLevelFailed();
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 0);
  game::UnlockMechanizm::instance->CheckLevelComplete();
  // The first call sets `RateShown` and logs it; the second finds it set and does nothing, hence
  // one log line for two calls.
  game::UnlockMechanizm::instance->CheckLevelComplete();
  EXPECT_EQ(count(logs, "RateShown"), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::RateShown), 1);
}

TEST_F(Result, FailedPanelCountsTheCoinsUpAtFiftyASecond) {
  GameManager& gm = start(1, 300);
  gm.Levels[0].CollectedCoins = 4;
  gm.LevelFailed->setActive(true);
  gm.FaileCounter();
  EXPECT_FLOAT_EQ(gm.counterCoin, 40.0f);
  seconds(0.4);
  // 4 coins are worth 40, which takes 0.8 s at 50 a second: about 20 after 0.4 s, and finished by
  // 0.9 s.
  const int mid = std::stoi(label(gm.CoinsText_GameOverFail));
  EXPECT_GT(mid, 10);
  EXPECT_LT(mid, 30);
  seconds(0.5);
  EXPECT_EQ(label(gm.CoinsText_GameOverFail), "40");
  EXPECT_EQ(sl::prefs().getInt(keys::Earning), 300) << "a fail pays nothing";
}

// The finish raises the unlocked level only when this was the frontier.
struct Frontier {
  int level, unlocked, after;
};
class ResultFrontier : public Result, public ::testing::WithParamInterface<Frontier> {};

TEST_P(ResultFrontier, TheFinishUnlocksTheNextLevelOnlyOnTheFrontier) {
  const Frontier c = GetParam();
  bootWithoutScene("GamePlay");
  sl::prefs().setInt(keys::Level, c.level);
  sl::prefs().setInt(keys::UnlockedLevel, c.unlocked);
  frames(2);
  GameManager& gm = *GameManager::instance;
  sl::Object* finish = gm.Levels[static_cast<size_t>(c.level - 1)].EndPoint->findChild("Finish");
  ASSERT_NE(finish, nullptr);
  // The trigger callback is called directly instead of driving to the finish, and the unlock is
  // stored before it returns, so no frame is needed.
  gm.ActiveVehicle->get<game::CarPhysics>()->onTriggerEnter(*finish);
  EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), c.after);
}

// Finishing level 3 as the frontier raises 3 to 4, replaying it with 5 unlocked leaves 5, and
// level 30 raises the stored value to 31.
INSTANTIATE_TEST_SUITE_P(Cases, ResultFrontier,
                         ::testing::Values(Frontier{3, 3, 4}, Frontier{3, 5, 5}, Frontier{30, 30, 31}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) + "Unlocked" +
                                  std::to_string(info.param.unlocked);
                         });

}  // namespace
