/*
 * Checks the ad service's lifetime, its time formatting and the analytics messages it sends. The
 * service is there after a boot without a scene and has to stay the same object across scene
 * switches, even when a second copy is created. Analytics messages are followed from the loader's
 * calls to the in-memory list and on to the file in the data directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/ads/ads_loader.h"
#include "harness.h"

namespace {

class AdsSurface : public GameHarness {};

TEST_F(AdsSurface, ExistsBeforeTheFirstSceneAndSurvivesSwitches) {
  bootWithoutScene();
  ASSERT_TRUE(game::AdsLoader::instance);
  ASSERT_TRUE(game::AdIds::_instance);
  EXPECT_EQ(game::AdIds::_instance->AdmobAppId, "test-admob-app");
  sl::Object* service = &game::AdsLoader::instance->object();
  engine().scenes().switchNow("Splash");
  engine().scenes().switchNow("Splash");
  frames(2);
  EXPECT_EQ(&game::AdsLoader::instance->object(), service);

  // A second copy removes itself; the first stays registered.
  engine().create("AdsLoader").add<game::AdsLoader>();
  // The extra copy gets a frame to remove itself before the roots are counted.
  frames(1);
  EXPECT_EQ(&game::AdsLoader::instance->object(), service);
  int services = 0;
  for (auto& r : engine().roots()) services += r->name() == "AdsLoader";
  EXPECT_EQ(services, 1);

  game::AdsLoader::instance->MissionOrLevelStartedEventLog(3);
  EXPECT_EQ(game::AdsLoader::instance->calls().back(), "MissionOrLevelStartedEventLog(3)");
}

// Hours, minutes and seconds come without leading zeros, and fractions are cut off, not rounded.
// 7322.9 is 2 hours (7200), 2 minutes (120) and 2.9 seconds, which gives 2:2:2.
TEST(ConvertToTime, Table) {
  EXPECT_EQ(game::ConvertToTime(61.5f), "0:1:1");
  EXPECT_EQ(game::ConvertToTime(59.99f), "0:0:59");
  EXPECT_EQ(game::ConvertToTime(3600.0f), "1:0:0");
  EXPECT_EQ(game::ConvertToTime(0.0f), "0:0:0");
  EXPECT_EQ(game::ConvertToTime(7322.9f), "2:2:2");
}

TEST_F(AdsSurface, AnalyticsMessagesCarryTheGameTimeAndReachTheSink) {
  bootWithoutScene();
  engine().scenes().switchNow("Splash");
  game::AdsLoader& ads = *game::AdsLoader::instance;
  frames(3690);                               // 61.5 s of play
  engine().clock().setTimeScale(0.0001f);     // paused time barely counts
  // At 60 frames a second these are 10 real seconds, but scaled they add only 0.001 to the 61.5,
  // so the messages below still say 0:1:1.
  frames(600);
  engine().clock().setTimeScale(1.0f);
  ads.PauseEventLog();
  ads.MissionOrLevelStartedEventLog(4);
  ads.MissionResultEventLog(635, 1);
  ads.MissionResultEventLog(0, 0);
  ads.NextFromMissionResultEventLog();
  const auto& ev = engine().platform().analytics().events();
  ASSERT_GE(ev.size(), 5u);
  EXPECT_EQ(ev[0], "game_start");
  // Only the last five events are compared, as others may come between the game start and these
  // calls. The size check above keeps end() - 5 inside the list.
  std::vector<std::string> last(ev.end() - 5, ev.end());
  EXPECT_EQ(last, (std::vector<std::string>{"GamePaused_AtGameTime:0:1:1", "MissionStarted_GameTime0:1:1",
                                            "MissionComplete_Score:635Mission Status: Successfull",
                                            "MissionComplete_Score:0Mission Status: Failed",
                                            "NextMissionFromGameOver_GameTime0:1:1"}));
  // The file is read while the game is still running, so the last event must already have been
  // written out.
  std::ifstream in(dataDir() / "analytics.jsonl");
  std::string line, lastLine;
  while (std::getline(in, line)) lastLine = line;
  EXPECT_EQ(lastLine, "{\"event\":\"NextMissionFromGameOver_GameTime0:1:1\"}");
}

}  // namespace
