/*
 * Checks sign-in, scores, achievements and the service's screen through the ad loader, which
 * passes these calls on to the platform's game service. Sign-in happens in the first frames after
 * boot, so log captures start before the boot, and a test that needs the service off must switch
 * it off before running frames. Results of posted scores are checked after another frame.
 */
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/services/leader_board.h"

namespace {

class GameServiceTest : public AdsHarness {
 protected:
  // Compares whole lines, trailing space included, and counts them, so a repeated sign-in attempt
  // shows up where contains() would miss it.
  int count(const sl::LogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.text == text;
    return n;
  }
};

TEST_F(GameServiceTest, SignsInOnItsFirstFrameAndReportsScores) {
  sl::LogCapture log;
  game::AdsLoader& ads = bootAds(0);
  EXPECT_EQ(count(log, "Login Sucess "), 1);
  sl::GameService& gs = engine().platform().gameService();
  ASSERT_TRUE(gs.authenticated());

  ads.PostScoreToLeaderboard(game::LeaderBoard::kHighScorer, 1250);
  ads.PostScoreToLeaderboard(game::LeaderBoard::kHighScorer, -5);
  ads.PostScoreToLeaderboard("no-such-board", 7);
  frames(1);
  EXPECT_TRUE(log.contains("Update Score Success 1250"));
  EXPECT_TRUE(log.contains("Update Score Success -5"));
  EXPECT_TRUE(log.contains("Update Score Fail 7"));
  // The -5 was accepted too, but a lower score doesn't replace the best one.
  EXPECT_EQ(gs.leaderboards().at(0).best, 1250);

  ads.PostAchievementIncrement(game::LeaderBoard::kBronzeCup, 4);
  ads.PostAchievementIncrement(game::LeaderBoard::kBronzeCup, 40);
  ads.PostAchievementProgress(game::LeaderBoard::kTrickyRacer, 50.0f);
  EXPECT_TRUE(gs.achievement(game::LeaderBoard::kBronzeCup)->unlocked);
  // 4 + 40 steps would be 44; the count stops at the 10 that unlock the achievement.
  EXPECT_EQ(gs.achievement(game::LeaderBoard::kBronzeCup)->done, 10);
  EXPECT_DOUBLE_EQ(gs.achievement(game::LeaderBoard::kTrickyRacer)->percent, 50.0);
  EXPECT_EQ(gs.achievements().size(), 10u);

  ads.ShowLeaderboardUI();
  frames(1);
  EXPECT_TRUE(active("GameServiceScreen"));
  EXPECT_EQ(find("GameServiceTitle")->get<sl::Label>()->text(), "Leaderboards");
  EXPECT_EQ(find("PhoneScreen/GameServiceScreen/Row0/Detail")->get<sl::Label>()->text(), "You: 1250");
  find("GameServiceClose")->get<sl::Button>()->activate();
  frames(1);
  EXPECT_FALSE(active("GameServiceScreen"));
}

TEST_F(GameServiceTest, WithTheServiceOffItLogsOnceAndShowsNothing) {
  sl::LogCapture log;
  bootWithoutScene("Splash");
  // bootAds() would already have run the frames that sign in, so this test boots by itself.
  engine().platform().gameService().setAvailable(false);
  frames(3);
  EXPECT_EQ(count(log, "Login failed "), 1);
  game::AdsLoader& ads = *game::AdsLoader::instance;
  ads.ShowAchievementsUI();  // signed out: a sign-in attempt instead
  ads.PostScoreToLeaderboard(game::LeaderBoard::kHighScorer, 10);  // dropped
  frames(1);
  // The second failure comes from opening the achievements. The dropped score starts no sign-in of
  // its own, or there would be three.
  EXPECT_EQ(count(log, "Login failed "), 2);
  EXPECT_FALSE(log.contains("Update Score"));
  EXPECT_EQ(engine().platform().gameService().screen(), sl::GameService::Screen::None);
}

TEST_F(GameServiceTest, SignOutStoresTheFlagAtOnce) {
  bootAds(0);
  // Starting from 1 makes sure that the 0 read back below was written by the sign-out.
  prefs().setInt("wasUserLogin", 1);
  ASSERT_TRUE(game::AdsLoader::instance->leaderBoard);
  game::AdsLoader::instance->leaderBoard->OnLogOut();
  EXPECT_FALSE(game::AdsLoader::instance->leaderBoard->IsLogin());
  // Written through to the file, not only queued for the frame's commit.
  sl::PrefStore fresh;
  ASSERT_TRUE(fresh.open(dataDir() / "prefs.sqlite"));
  // The fallback of 7 tells a stored 0 from a missing key.
  EXPECT_EQ(fresh.getInt("wasUserLogin", 7), 0);
}

}  // namespace
