#include <gtest/gtest.h>

#include <functional>

#include "engine/input/input.h"
#include "engine/store/store_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"
#include "game/shell/tutorials.h"
#include "levels/menu_harness.h"

namespace {

namespace keys = game::keys;

class FirstTimeGuidance : public MenuHarness {
 protected:
  bool shown(const std::string& name) {
    sl::Object* o = engine().findAnyByName(name);
    return o && o->activeInHierarchy();
  }
  void openList(const std::function<void()>& save = {}) {
    open("LevelSelection", save);
    seconds(1.2);  // the page slides in
  }
};

TEST_F(FirstTimeGuidance, LevelListHandsLeadFromALevelButtonToPlay) {
  openList();
  EXPECT_TRUE(shown("LevelbtnHand"));
  EXPECT_FALSE(shown("PlaybtnHand"));
  ASSERT_TRUE(press("LevelBtns0"));
  EXPECT_FALSE(shown("LevelbtnHand"));
  EXPECT_TRUE(shown("PlaybtnHand"));
  EXPECT_EQ(sl::prefs().getInt(keys::LevelBtnClick), 1);
  // The player leaves before pressing play: the next visit shows neither
  // hand, and a later level press does not bring the play hand back.
  openList();
  EXPECT_FALSE(shown("LevelbtnHand"));
  EXPECT_FALSE(shown("PlaybtnHand"));
  ASSERT_TRUE(press("LevelBtns0"));
  EXPECT_FALSE(shown("PlaybtnHand"));

  openList([] { sl::prefs().setInt(keys::LevelBtnClick, 0); });
  ASSERT_TRUE(press("LevelBtns0"));
  ASSERT_TRUE(press("Playbtn"));
  EXPECT_FALSE(shown("PlaybtnHand"));
  EXPECT_EQ(sl::prefs().getInt(keys::PlayBtnClick), 1);
}

TEST_F(FirstTimeGuidance, InstructionPanelOpensTheFirstLevelUntilClosedOnce) {
  open("GamePlay", [] { sl::prefs().setInt(keys::Level, 1); });
  seconds(0.5);
  ASSERT_TRUE(shown("TutorialPanel"));
  game::GameManager& gm = *game::GameManager::instance;
  game::CarPhysics* car = gm.ActiveVehicle->get<game::CarPhysics>();
  ASSERT_TRUE(car && car->IsStartMoveCam);  // the start flight is still on
  EXPECT_FALSE(shown("AllControls"));
  ASSERT_TRUE(press("TutoiralOff"));
  EXPECT_FALSE(shown("TutorialPanel"));
  EXPECT_TRUE(shown("AllControls"));
  EXPECT_EQ(sl::prefs().getInt(keys::GameTutorial), 1);

  open("GamePlay", [] { sl::prefs().setInt(keys::Level, 1); });
  frames(2);
  EXPECT_FALSE(shown("TutorialPanel"));
  open("GamePlay", [] {
    sl::prefs().setInt(keys::Level, 2);
    sl::prefs().setInt(keys::GameTutorial, 0);
  });
  frames(2);
  EXPECT_FALSE(shown("TutorialPanel"));
}

// Left open past the opening, the panel still covers the level: the car
// takes no keys (its controls stay hidden), P does not open the pause under
// it, and the clock waits since the car does not move.
TEST_F(FirstTimeGuidance, InstructionPanelLeftOpenHoldsTheLevelUntilClosed) {
  open("GamePlay", [] { sl::prefs().setInt(keys::Level, 1); });
  game::GameManager& gm = *game::GameManager::instance;
  game::CarPhysics* car = gm.ActiveVehicle->get<game::CarPhysics>();
  for (int i = 0; i < 60 * 30 && car->IsStartMoveCam; ++i) frames(1);
  ASSERT_FALSE(car->IsStartMoveCam);
  seconds(1.0);  // well past the hand-over
  ASSERT_TRUE(shown("TutorialPanel"));
  EXPECT_FALSE(shown("AllControls"));
  const float timeLeft = gm.mytime;
  sl::Input& in = engine().input();
  in.keyDown("Up");
  seconds(2.0);
  in.keyUp("Up");
  in.keyDown("P");
  frames(1);
  in.keyUp("P");
  frames(1);
  EXPECT_FALSE(gm.isPause);
  EXPECT_FALSE(shown("PauseDialoge"));
  EXPECT_LT(gm.ActiveVehicle->get<sl::VehicleController>()->speedKmh(), 5.0f);
  EXPECT_EQ(gm.mytime, timeLeft);

  ASSERT_TRUE(press("TutoiralOff"));
  EXPECT_TRUE(shown("AllControls"));
  in.keyDown("P");
  frames(1);
  in.keyUp("P");
  frames(1);
  EXPECT_TRUE(gm.isPause);
}

TEST_F(FirstTimeGuidance, ArrowHintReplaysEveryWaitTimeInPhysicsSteps) {
  open("GamePlay", [] { sl::prefs().setInt(keys::Level, 1); });
  frames(2);
  sl::Object* hint = engine().findAnyByName("GasHint");
  ASSERT_NE(hint, nullptr);
  game::Tutorials& t = *hint->get<game::Tutorials>();
  const glm::vec3 start = t.arrowStart->position(), end = t.arrowEnd->position();
  // Just after a replay the main arrow is back at its start and moving.
  for (int i = 0; i < 200 && t.timeChecker != 0.0f; ++i) frames(1);
  ASSERT_EQ(t.timeChecker, 0.0f);
  EXPECT_LT(glm::distance(t.mainArrow->position(), start), glm::distance(start, end) * 0.2f);
  frames(30);  // 0.5 s on: at the end, the pop just started
  EXPECT_LT(glm::distance(t.mainArrow->position(), end), 1.0f);
  EXPECT_GT(t.popOBj->localScale().x, 1.5f);
  frames(30);
  EXPECT_NEAR(t.popOBj->localScale().x, 1.0f, 1e-3f);
  // The replay step adds no time: 1.5 s and a step between replays.
  int gap = 60;
  do {
    frames(1);
    ++gap;
  } while (t.timeChecker != 0.0f && gap < 300);
  EXPECT_NEAR(gap, 92, 1);
}

}  // namespace
