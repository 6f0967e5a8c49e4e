/*
 * Tests the level manager through a whole level's life: building the course, the opening, the
 * clock and its warning, pausing, moving on to the next level, repairing bad saves, and the cash
 * and rating dialogs. A test normally begins by storing a level and car and stepping one frame,
 * then steps past the opening if it needs the driving controls. Some steps go through on-screen
 * buttons, others call the manager or set its clock directly to reach a state quickly. Stored
 * levels count from 1, while the manager's level list counts from 0.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/game.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/clock_text.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"
#include "harness.h"
#include "press.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

class LevelManager : public GameHarness {
 protected:
  GameManager& start(int level, int vehicle = 0) {
    bootWithoutScene("GamePlay");
    sl::prefs().setInt(keys::Level, level);
    sl::prefs().setInt(keys::GameTutorial, 1);  // the instruction panel seen before
    sl::prefs().setInt(keys::Vehicle, vehicle);
    frames(1);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a reference.
    EXPECT_TRUE(GameManager::instance);
    return *GameManager::instance;
  }
  std::string label(const std::string& name) {
    sl::Object* o = find(name);
    // A missing object or label gives a text that no expected label matches, so the comparison
    // fails readably instead of crashing.
    return o && o->get<sl::Label>() ? o->get<sl::Label>()->text() : "<none>";
  }
  void press(const std::string& name) {
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(pressLikeFinger(engine(), find(name), name));
  }
  // The start flight and the fade end, then the hand-over's 0.3 s.
  void finishOpening() {
    for (int i = 0; i < 60 * 20 && !active("AllControls"); ++i) frames(1);
    ASSERT_TRUE(active("AllControls")) << "the opening never handed over";
  }
};

// Only the course being played is built: the other 29 are their start
// points and settings, with no geometry, props or volumes in the scene.
TEST_F(LevelManager, OnlyTheLevelsOwnCourseIsBuilt) {
  GameManager& gm = start(7);
  ASSERT_EQ(gm.Levels.size(), 30u);
  std::vector<sl::MeshRenderer*> renderers;
  for (size_t i = 0; i < gm.Levels.size(); ++i) {
    const game::LevelsInfo& info = gm.Levels[i];
    ASSERT_TRUE(info.StartPoint) << "level " << i + 1;
    EXPECT_GT(info.LevelTime, 0.0f);
    EXPECT_GT(info.NoOfCoins, 0);
    // The start point's parent is the root of its course. A course that isn't played has the start
    // point as its only child.
    sl::Object& course = *info.StartPoint->parent();
    renderers.clear();
    course.getAllInChildren(renderers, true);
    // Index 6 is level 7, the one started above.
    if (i == 6) {
      EXPECT_TRUE(info.EndPoint && info.Coins && info.GamOverTrigger);
      EXPECT_GT(renderers.size(), 10u);
      EXPECT_EQ(static_cast<int>(info.Coins->childCount()), info.NoOfCoins);
    } else {
      EXPECT_EQ(course.childCount(), 1u) << "level " << i + 1;
      EXPECT_TRUE(renderers.empty());
      EXPECT_FALSE(info.EndPoint);
    }
  }
  // Every finish and coin volume of the scene is this course's.
  for (sl::Object* finish : engine().findAllWithTag("Finish")) {
    // A finish volume sits two levels below its course's root, so its grandparent must be the
    // played course.
    EXPECT_EQ(finish->parent()->parent(), gm.Levels[6].StartPoint->parent());
  }
  // Restarting builds it again from scratch, the same way.
  const glm::vec3 start = gm.Levels[6].StartPoint->position();
  const size_t coins = engine().findAllWithTag("Coin").size();
  const sl::Ref<GameManager> before(&gm);  // reads empty once that scene is gone
  gm.RestartFun();
  seconds(1.0);
  press("LoadButton");
  frames(2);
  ASSERT_TRUE(GameManager::instance);
  ASSERT_FALSE(before);  // a new scene, not the old one kept (its address may be reused)
  GameManager& again = *GameManager::instance;
  EXPECT_EQ(again.Levels[6].StartPoint->position(), start);
  // An equal count shows that no coins of the old scene were left over or built twice.
  EXPECT_EQ(engine().findAllWithTag("Coin").size(), coins);
}

TEST_F(LevelManager, LevelStartShowsTheCourseSpawnsTheCarAndHoldsTheClock) {
  GameManager& gm = start(1);
  const game::LevelsInfo& info = gm.Levels[0];
  ASSERT_TRUE(info.StartPoint);
  EXPECT_TRUE(info.StartPoint->parent()->activeSelf());
  // Another course may have no start point or an inactive root; either way it must not be showing.
  EXPECT_FALSE(gm.Levels[1].StartPoint && gm.Levels[1].StartPoint->parent()->activeSelf());
  ASSERT_TRUE(gm.ActiveVehicle);
  EXPECT_LT(glm::distance(gm.ActiveVehicle->position(), info.StartPoint->position()), 0.5f);
  EXPECT_EQ(label("coinsText"), "0/" + std::to_string(info.NoOfCoins));
  EXPECT_FALSE(active("AllControls"));
  // The label shows the level time from the first frame; the clock waits.
  EXPECT_NEAR(gm.mytime, info.LevelTime - 1.0f / 60.0f, 1e-3);
  // The label is compared with the formatter's own output for the current clock, so this check
  // doesn't depend on the level time chosen.
  EXPECT_EQ(label("timeText"), *game::clockLabel(gm.mytime));
  ASSERT_TRUE(game::AdsLoader::instance);
  const auto& calls = game::AdsLoader::instance->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "MissionOrLevelStartedEventLog(1)"), calls.end());

  finishOpening();
  EXPECT_TRUE(active("AllControls"));
  EXPECT_TRUE(gm.MainCam->get<sl::Camera>()->enabled());
  EXPECT_FALSE(gm.StartCam->activeSelf());
  seconds(3.0);
  EXPECT_FALSE(gm.isTime);  // never reached 5 km/h
  // Still only one frame, 1/60 s, below the level time, the same as right after the start: neither
  // the opening nor three idle seconds cost the player time.
  EXPECT_NEAR(gm.mytime, info.LevelTime - 1.0f / 60.0f, 1e-3);
}

TEST_F(LevelManager, ClockStartsAtFiveKmhAndTheWarningBandHolds) {
  GameManager& gm = start(1);
  finishOpening();
  sl::Object* gas = find("Gas");
  ASSERT_NE(gas, nullptr);
  ASSERT_TRUE(holdLikeFinger(engine(), gas, "Gas"));
  for (int i = 0; i < 600 && !gm.isTime; ++i) frames(1);
  ASSERT_TRUE(gm.isTime);
  EXPECT_GE(gm.ActiveVehicle->get<sl::VehicleController>()->speedKmh(), 5.0f);
  // The gas was needed only to start the clock; from here on the test sets the time itself.
  gas->get<sl::Button>()->release();

  struct Step {
    float set;
    bool warning;
  };
  // The order matters, because the warning depends on its last state. It comes on at 4, holds
  // through 9 and 11, goes off at 12, stays off at 8 and returns at 5. So 9 shows it and 8
  // doesn't, purely through what came before.
  const Step steps[] = {{4.0f, true}, {9.0f, true}, {11.0f, true}, {12.0f, false}, {8.0f, false}, {5.0f, true}};
  for (const Step& s : steps) {
    gm.mytime = s.set;
    frames(1);
    EXPECT_EQ(gm.timeWarning->activeSelf(), s.warning) << s.set;
  }
  gm.mytime = 0.5f;
  frames(1);
  // Read while the clock is still just above zero. The 60 frames that follow take it from about
  // 0.48 to about -0.52, where there is no new text to show.
  const std::string last = label("timeText");
  frames(60);
  EXPECT_LT(gm.mytime, 0.0f);
  EXPECT_EQ(label("timeText"), last);  // keeps its last text; the level goes on
  EXPECT_FALSE(gm.gameOver);
}

TEST_F(LevelManager, PauseResumeAndTheBackKey) {
  GameManager& gm = start(1);
  finishOpening();
  gm.isTime = true;
  // Low enough to bring the warning up, so that pausing has something to hide and resuming
  // something to show again.
  gm.mytime = 4.0f;
  frames(1);
  ASSERT_TRUE(gm.timeWarning->activeSelf());
  EXPECT_EQ(sl::screen::idleFrameRate(), 0);  // driving never drops its frame rate
  press("pauseFunction");
  // Nearly stopped but not zero; frames still step, and the pause panel's buttons still answer.
  EXPECT_FLOAT_EQ(engine().clock().timeScale(), 0.0001f);
  EXPECT_TRUE(active("PauseDialoge"));
  EXPECT_FALSE(active("AllControls"));
  EXPECT_FALSE(gm.timeWarning->activeSelf());
  engine().input().keyDown("Escape");
  engine().input().keyUp("Escape");
  frames(2);
  EXPECT_FLOAT_EQ(engine().clock().timeScale(), 0.0001f);  // the back key does nothing while paused
  EXPECT_EQ(sl::screen::idleFrameRate(), game::kMenuIdleFps);  // the pause menu rests like any menu
  // 20 s is well outside the warning's range, so the first clock update after resuming has to
  // switch it off.
  gm.mytime = 20.0f;
  press("ResumeFun");
  EXPECT_FLOAT_EQ(engine().clock().timeScale(), 1.0f);
  EXPECT_TRUE(gm.timeWarning->activeSelf());  // shown for one frame...
  frames(1);
  EXPECT_FALSE(gm.timeWarning->activeSelf());  // ...then the clock clears it
  EXPECT_EQ(sl::screen::idleFrameRate(), 0);

  // Outside the pause menu the back key toggles: the first press slows time to 0.001, a different
  // value from the pause button's 0.0001, and the second restores it.
  for (float expected : {0.001f, 1.0f}) {
    engine().input().keyDown("Escape");
    engine().input().keyUp("Escape");
    frames(2);
    EXPECT_FLOAT_EQ(engine().clock().timeScale(), expected);
  }
}

TEST_F(LevelManager, NextRaisesTheLevelAndTheLastGoesToTheGarage) {
  struct Case {
    int level;
    int storedAfter;
    const char* scene;
  };
  // Level 1 moves on to 2 in the same scene. Level 30 is the last, so its number stays and the
  // garage opens.
  for (const Case& c : {Case{1, 2, "GamePlay"}, Case{30, 30, "Garage"}}) {
    start(c.level);
    GameManager::instance->NextBtnFun();
    // The new level is stored at once, before the loading screen has finished.
    EXPECT_EQ(sl::prefs().getInt(keys::Level), c.storedAfter);
    EXPECT_TRUE(active("loading"));
    seconds(1.0);
    EXPECT_EQ(engine().scenes().currentName(), "GamePlay");  // held until the button
    press("LoadButton");
    frames(1);
    EXPECT_EQ(engine().scenes().currentName(), c.scene) << c.level;
    // The next row needs a new boot, since this one has left its level behind.
    TearDown();
    SetUp();
  }
}

TEST_F(LevelManager, OutOfRangeSaveIsBroughtBackWithALogLine) {
  // The capture must exist before the start, because the messages come while the level manager is
  // coming up.
  sl::LogCapture logs;
  GameManager& gm = start(45, 9);
  // Level 45 is brought down to 30, which is index 29. Vehicle 9 goes to the first car, 0, and not
  // to the last one.
  EXPECT_EQ(gm.LevelNo, 29);
  EXPECT_TRUE(gm.ActiveVehicle);
  EXPECT_TRUE(logs.contains("stored Level 45 is out of range"));
  EXPECT_TRUE(logs.contains("stored Vehicle 9 is out of range"));
  // Written back once, so every later reader sees what is played.
  EXPECT_EQ(sl::prefs().getInt(keys::Level), 30);
  EXPECT_EQ(sl::prefs().getInt(keys::Vehicle), 0);
  EXPECT_EQ(gm.playedLevel(), 30);
  EXPECT_EQ(gm.playedVehicle(), 0);
}

TEST_F(LevelManager, FreeCashNeedsTheNetwork) {
  GameManager& gm = start(1);
  gm.WatchVideoFuncShow();
  EXPECT_TRUE(active("WatchVideoDialoge"));
  engine().platform().setReachable(false);
  // 7 is a marker: if it is still there after the offline attempt, nothing was written. The online
  // attempt below sets it to 0.
  sl::prefs().setInt(keys::Earn1000, 7);
  gm.FreeCashAd();
  EXPECT_FALSE(active("WatchVideoDialoge"));
  ASSERT_TRUE(engine().platform().toast());
  EXPECT_EQ(engine().platform().toast()->text, "No Internet");
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 7);

  engine().platform().setReachable(true);
  gm.WatchVideoFuncShow();
  gm.FreeCashAd();
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 0);
  EXPECT_EQ(game::AdsLoader::instance->calls().back(), "FreeCash");
}

TEST_F(LevelManager, RatePromptOpensUntilRatedThenGoesStraightOn) {
  GameManager& gm = start(1);
  sl::LogCapture logs;
  gm.startSequence(gm.waitfortrate());
  // The prompt opens after a short wait, so the panel is looked for only after 0.6 s.
  seconds(0.6);
  EXPECT_TRUE(active("MainPanel"));
  press("SubmitButton");
  EXPECT_EQ(sl::prefs().getInt(keys::RateUs), 1);
  EXPECT_TRUE(logs.contains("CheckLevelComplete"));
  EXPECT_FALSE(engine().platform().openedUrls().empty());
  // Cleared so that the lines checked next can come only from the second run, which finds the
  // rating already stored.
  logs.clear();
  gm.startSequence(gm.waitfortrate());
  seconds(0.6);
  EXPECT_FALSE(active("MainPanel"));
  EXPECT_TRUE(logs.contains("Close Rate Chala"));
  EXPECT_TRUE(logs.contains("CheckLevelComplete"));
}

TEST_F(LevelManager, BrakeHoldsTheHandbrakeAndLightsTheBrakes) {
  GameManager& gm = start(1);
  finishOpening();
  auto* vc = gm.ActiveVehicle->get<sl::VehicleController>();
  auto* car = gm.ActiveVehicle->get<game::CarPhysics>();
  sl::Object* brake = find("Brake");
  ASSERT_TRUE(holdLikeFinger(engine(), brake, "Brake"));
  frames(1);
  EXPECT_FLOAT_EQ(vc->handbrake(), 0.0f);
  ASSERT_TRUE(car->Brakes);
  EXPECT_EQ(car->Brakes->material(), car->LightOff);
  brake->get<sl::Button>()->release();
  // Each frame after the release adds 0.25 to the handbrake. The second 1.0 shows that it stops
  // there and doesn't climb past full.
  for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}) {
    frames(1);
    EXPECT_FLOAT_EQ(vc->handbrake(), expected);
  }
  EXPECT_EQ(car->Brakes->material(), car->LightOn);
}

}  // namespace
