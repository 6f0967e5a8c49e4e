#include <gtest/gtest.h>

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
  game::createAdServices(engine());
  frames(1);
  EXPECT_EQ(&game::AdsLoader::instance->object(), service);
  int services = 0;
  for (auto& r : engine().roots()) services += r->name() == "AdsLoader";
  EXPECT_EQ(services, 1);

  game::AdsLoader::instance->MissionOrLevelStartedEventLog(3);
  EXPECT_EQ(game::AdsLoader::instance->calls().back(), "MissionOrLevelStartedEventLog(3)");
}

}  // namespace
