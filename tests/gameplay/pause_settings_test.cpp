#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"
#include "game/progress/pref_keys.h"
#include "levels/menu_harness.h"

namespace {

using game::GameManager;
using game::PauseSettings;
using sl::ControlMode;
using sl::VehicleController;
namespace keys = game::keys;

// The level's store lives for the whole test: a second start() is the next
// start of the game on the same device.
class PauseMenu : public MenuHarness {
 protected:
  void TearDown() override {
    VehicleController::setControlMode(ControlMode::TouchButtons);
    VehicleController::setTiltSensitivity(VehicleController::kDefaultTiltSensitivity);
    sl::quality::setLevel(0);
    MenuHarness::TearDown();
  }

  // Level 1 with a save set up by `save`; the options load on the first frame.
  PauseSettings& start(const std::function<void()>& save = {}) {
    open("GamePlay", [&] {
      sl::prefs().setInt(keys::Level, 1);
      sl::prefs().setInt(keys::GameTutorial, 1);  // the instruction panel seen before
      if (save) save();
    });
    frames(2);
    EXPECT_TRUE(PauseSettings::instance);
    return *PauseSettings::instance;
  }
  GameManager& gm() { return *GameManager::instance; }
  void finishOpening() {
    for (int i = 0; i < 60 * 20 && !active("AllControls"); ++i) frames(1);
    ASSERT_TRUE(active("AllControls")) << "the opening never handed over";
  }
  void pause() {
    finishOpening();
    tap("pauseFunction");
    ASSERT_TRUE(active("PauseDialoge"));
  }
  void tap(const std::string& name) { ASSERT_TRUE(press(name)) << name; }
  // Holds a button for some frames, as a finger would.
  void hold(const std::string& name, int n) {
    sl::Object* o = find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->get<sl::Button>()->press()) << name;
    frames(n);
    o->get<sl::Button>()->release();
  }
  bool shown(const std::string& name) {
    sl::Object* o = engine().findAnyByName(name);
    return o && o->activeSelf();
  }
  sl::TouchControls& touch() { return *gm().GasButton; }
};

TEST_F(PauseMenu, AFreshInstallStartsWithTheWheelOnTheLeftAtSensitivityOne) {
  PauseSettings& ps = start();
  sl::PrefStore& st = sl::prefs();
  EXPECT_EQ(st.getInt(keys::Controls), 1);
  EXPECT_EQ(st.getInt(keys::ControlDirection), 0);
  EXPECT_FLOAT_EQ(st.getFloat(keys::SteerSens), 1.0f);
  EXPECT_EQ(st.getInt(keys::FirstRunSet), 1);
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::SteeringWheel);
  EXPECT_FLOAT_EQ(VehicleController::tiltSensitivity(), 1.0f);
  EXPECT_TRUE(shown("controlsButtons1"));
  EXPECT_FALSE(shown("controlsButtons0"));
  EXPECT_FLOAT_EQ(ps.SteeringFill->fillAmount(), 0.2f);
  EXPECT_FALSE(ps.SteerLeft->interactable());
  EXPECT_TRUE(ps.SteerRight->interactable());
  EXPECT_EQ(label("gfxText"), "LOW");
  EXPECT_TRUE(ps.LeftSidePanel->activeSelf());
  EXPECT_FALSE(ps.RightSidePanel->activeSelf());
  EXPECT_TRUE(ps.LeftHandOn->activeSelf());
  EXPECT_TRUE(ps.RightHandOff->activeSelf());
  EXPECT_EQ(touch().steeringWheel.get(), ps.leftSteering.get());
  EXPECT_EQ(touch().gas.get(), ps.LeftSideButtons[0].get());

  // The driving screen shows the wheel and no steer buttons.
  finishOpening();
  frames(1);
  EXPECT_TRUE(ps.leftSteering->object().activeInHierarchy());
  EXPECT_FALSE(ps.LeftSideButtons[2]->object().activeSelf());
}

TEST_F(PauseMenu, StoredSensitivityIsShownAndBadValuesAreReplaced) {
  struct Case {
    float stored;
    float sens;
    bool rightOn;
    bool leftOn;
    bool logged;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {2.0f, 2.0f, true, false, false},  // the bar at 0.4; the decrease button keeps the scene's state
      {4.0f, 4.0f, true, true, false},   {5.0f, 5.0f, false, true, false},
      {nan, 1.0f, true, false, true},    {-3.0f, 1.0f, true, false, true},
      {1e9f, 1.0f, true, false, true},
  };
  PauseSettings& ps = start([] { sl::prefs().setInt(keys::FirstRunSet, 1); });
  for (const Case& c : cases) {
    sl::LogCapture logs;
    // What the first frame runs, from the scene's state.
    ps.SteerLeft->setInteractable(false);
    ps.SteerRight->setInteractable(false);
    sl::prefs().setFloat(keys::SteerSens, c.stored);
    ps.TotalCheckSettings();
    EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::SteerSens), c.sens) << c.stored;
    EXPECT_FLOAT_EQ(VehicleController::tiltSensitivity(), c.sens) << c.stored;
    EXPECT_FLOAT_EQ(ps.SteeringFill->fillAmount(), c.sens / 5.0f) << c.stored;
    EXPECT_EQ(ps.SteerRight->interactable(), c.rightOn) << c.stored;
    EXPECT_EQ(ps.SteerLeft->interactable(), c.leftOn) << c.stored;
    EXPECT_EQ(logs.contains("stored SteerSens"), c.logged) << c.stored;
  }
}

TEST_F(PauseMenu, AStoredZeroTakesTheControllersSensitivity) {
  VehicleController::setTiltSensitivity(2.5f);
  PauseSettings& ps = start([] { sl::prefs().setInt(keys::FirstRunSet, 1); });
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::SteerSens), 2.5f);
  EXPECT_FLOAT_EQ(ps.SteeringFill->fillAmount(), 0.5f);
}

TEST_F(PauseMenu, SensitivityButtonsStepWhileHeld) {
  PauseSettings& ps = start([] {
    sl::prefs().setInt(keys::FirstRunSet, 1);
    sl::prefs().setFloat(keys::SteerSens, 2.0f);
  });
  pause();
  // 60 frames held: 0.18 of fill, 0.9 of sensitivity.
  hold("SteerRight", 60);
  EXPECT_NEAR(ps.SteeringFill->fillAmount(), 0.58f, 1e-4f);
  EXPECT_NEAR(sl::prefs().getFloat(keys::SteerSens), 2.9f, 1e-3f);
  EXPECT_NEAR(VehicleController::tiltSensitivity(), 2.9f, 1e-3f);
  EXPECT_TRUE(ps.SteerLeft->interactable());
  frames(10);  // let go: no more steps
  EXPECT_NEAR(ps.SteeringFill->fillAmount(), 0.58f, 1e-4f);

  // Down: the button goes off once a step ends at or below 0.3, but the
  // finger still holding it goes on to the bottom, just under 1.0.
  hold("SteerLeft", 200);
  EXPECT_FALSE(ps.SteerLeft->interactable());
  EXPECT_LE(ps.SteeringFill->fillAmount(), 0.2f);
  EXPECT_GT(sl::prefs().getFloat(keys::SteerSens), 0.98f);
  EXPECT_LT(sl::prefs().getFloat(keys::SteerSens), 1.0f);
  // At the minimum holding changes nothing.
  const float bottom = sl::prefs().getFloat(keys::SteerSens);
  ps.SteerLeftDown();
  frames(30);
  ps.SteerLeftUp();
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::SteerSens), bottom);

  // Up to the top: the bar ends full and the button goes off.
  hold("SteerRight", 400);
  EXPECT_FLOAT_EQ(ps.SteeringFill->fillAmount(), 1.0f);
  EXPECT_FALSE(ps.SteerRight->interactable());
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::SteerSens), 5.0f);
}

TEST_F(PauseMenu, GraphicsButtonsKeepTheQualityInRange) {
  start([] { sl::prefs().setInt(keys::Graphics, 1); });
  EXPECT_EQ(label("gfxText"), "MEDIUM");
  EXPECT_EQ(sl::quality::level(), 1);
  pause();
  tap("rightGfxButton");
  EXPECT_EQ(label("gfxText"), "HIGH");
  EXPECT_EQ(sl::quality::level(), 2);
  EXPECT_EQ(sl::prefs().getInt(keys::Graphics), 2);
  frames(1);
  EXPECT_FALSE(find("rightGfxButton")->get<sl::Button>()->activate());
  EXPECT_EQ(sl::prefs().getInt(keys::Graphics), 2);
  tap("leftGfxButton");
  tap("leftGfxButton");
  EXPECT_EQ(label("gfxText"), "LOW");
  EXPECT_EQ(sl::quality::level(), 0);
  frames(1);
  EXPECT_FALSE(find("leftGfxButton")->get<sl::Button>()->activate());
  EXPECT_EQ(sl::prefs().getInt(keys::Graphics), 0);
}

TEST_F(PauseMenu, ControlModesAndLayoutsAreAppliedAndStoredAtOnce) {
  PauseSettings& ps = start();
  pause();
  struct Mode {
    int index;
    ControlMode mode;
  };
  for (const Mode& m : {Mode{0, ControlMode::TouchButtons}, Mode{2, ControlMode::Tilt}, Mode{1, ControlMode::SteeringWheel}}) {
    tap("SetControls" + std::to_string(m.index));
    EXPECT_EQ(VehicleController::controlMode(), m.mode);
    EXPECT_EQ(sl::prefs().getInt(keys::Controls), m.index);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shown("controlsButtons" + std::to_string(k)), k == m.index);
  }
  // A value no button passes is stored but selects nothing.
  ps.SetControls(5);
  EXPECT_EQ(sl::prefs().getInt(keys::Controls), 5);
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::SteeringWheel);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(shown("controlsButtons" + std::to_string(k)));

  // The right-hand layout in tilt mode: the controls are re-pointed, no
  // brake button moves.
  tap("SetControls2");
  sl::Object& rightBrake = ps.RightSideButtons[1]->object();
  const glm::vec3 before = rightBrake.position();
  tap("RightHandButton");
  EXPECT_EQ(sl::prefs().getInt(keys::ControlDirection), 1);
  EXPECT_TRUE(ps.RightSidePanel->activeSelf());
  EXPECT_FALSE(ps.LeftSidePanel->activeSelf());
  EXPECT_TRUE(ps.RightHandButton->child(0)->activeSelf());
  EXPECT_FALSE(ps.LeftHandButton->child(0)->activeSelf());
  EXPECT_EQ(touch().brake.get(), ps.RightSideButtons[1].get());
  EXPECT_EQ(touch().steeringWheel.get(), ps.RightSteering.get());
  tap("ResumeFun");
  frames(2);
  EXPECT_EQ(rightBrake.position(), before);
  EXPECT_FALSE(ps.RightSideButtons[2]->object().activeSelf());  // tilt: no steer buttons
  EXPECT_FALSE(ps.RightSteering->object().activeSelf());

  // Touch buttons on the right: steer buttons shown, the brake at the right anchor.
  tap("pauseFunction");
  tap("SetControls0");
  tap("ResumeFun");
  frames(2);
  EXPECT_TRUE(ps.RightSideButtons[2]->object().activeInHierarchy());
  EXPECT_EQ(rightBrake.position(), touch().brakeRightAnchor->position());
  tap("pauseFunction");
  tap("LeftHandButton");
  EXPECT_EQ(sl::prefs().getInt(keys::ControlDirection), 0);
  EXPECT_EQ(touch().gas.get(), ps.LeftSideButtons[0].get());
}

TEST_F(PauseMenu, OutOfRangeStoredOptionsSelectNothing) {
  VehicleController::setControlMode(ControlMode::Tilt);
  sl::LogCapture log;
  PauseSettings& ps = start([] {
    sl::prefs().setInt(keys::FirstRunSet, 1);
    sl::prefs().setInt(keys::Controls, 7);
    sl::prefs().setInt(keys::ControlDirection, -2);
    sl::prefs().setInt(keys::Graphics, 9);
    sl::prefs().setInt(keys::SoundGame, 3);
  });
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::Tilt);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(shown("controlsButtons" + std::to_string(k)));
  // The scene's layout (left) and music (on) stay.
  EXPECT_TRUE(ps.LeftSidePanel->activeSelf());
  EXPECT_EQ(touch().gas.get(), ps.LeftSideButtons[0].get());
  EXPECT_TRUE(ps.SoundOn->activeSelf());
  EXPECT_TRUE(ps.GameMusicSource->activeSelf());
  // A quality level outside the three is brought to the nearest one, as the
  // garage's panel does, so the arrows cannot browse past the ends.
  EXPECT_TRUE(log.contains("is not a quality level"));
  EXPECT_EQ(label("gfxText"), "HIGH");
  EXPECT_EQ(sl::quality::level(), 2);
  frames(5);  // and nothing breaks later
}

TEST_F(PauseMenu, ExtremeStoredQualityLevelsBrowseFromTheNearestEnd) {
  struct Case {
    int stored;
    const char* shown;
    const char* arrow;
    int after;
  };
  const Case cases[] = {{std::numeric_limits<int>::max(), "HIGH", "leftGfxButton", 1},
                        {std::numeric_limits<int>::min(), "LOW", "rightGfxButton", 1},
                        {3, "HIGH", "leftGfxButton", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    start([&] { sl::prefs().setInt(keys::Graphics, c.stored); });
    EXPECT_EQ(label("gfxText"), c.shown);
    pause();
    frames(1);
    const std::string other = std::string(c.arrow) == "leftGfxButton" ? "rightGfxButton" : "leftGfxButton";
    EXPECT_FALSE(find(other)->get<sl::Button>()->interactable());
    tap(c.arrow);
    EXPECT_EQ(sl::prefs().getInt(keys::Graphics), c.after);
    EXPECT_EQ(label("gfxText"), "MEDIUM");
  }
}

TEST_F(PauseMenu, TheMusicSwitchShowsPlaysAndStoresTheSameState) {
  PauseSettings& ps = start();
  pause();
  tap("SoundOn");
  EXPECT_EQ(sl::prefs().getInt(keys::SoundGame), 1);
  EXPECT_FALSE(ps.GameMusicSource->activeSelf());
  EXPECT_TRUE(shown("SoundOff"));
  EXPECT_FALSE(shown("SoundOn"));
  frames(1);

  // The next start comes up as it was left, and the switch turns it back.
  PauseSettings& again = start();
  EXPECT_FALSE(again.GameMusicSource->activeSelf());
  EXPECT_TRUE(shown("SoundOff"));
  pause();
  tap("SoundOff");
  EXPECT_EQ(sl::prefs().getInt(keys::SoundGame), 0);
  EXPECT_TRUE(again.GameMusicSource->activeSelf());
  EXPECT_TRUE(shown("SoundOn"));
}

TEST_F(PauseMenu, CashLabelsFollowTheBalanceAndFreeCashNeedsTheNetwork) {
  PauseSettings& ps = start([] { sl::prefs().setInt(keys::Earning, 1234); });
  frames(1);
  for (const char* name : {"GamePlayCashText", "shopearn", "FaileEarntext"}) EXPECT_EQ(label(name), "1234") << name;
  sl::prefs().setInt(keys::Earning, 2234);  // a payout lands
  frames(1);
  for (const char* name : {"GamePlayCashText", "shopearn", "FaileEarntext"}) EXPECT_EQ(label(name), "2234") << name;

  pause();
  tap("WatchVideoFuncShow");
  EXPECT_TRUE(active("WatchVideo"));
  engine().platform().setReachable(false);
  tap("FreeCashAd");
  EXPECT_FALSE(active("WatchVideo"));
  ASSERT_TRUE(engine().platform().toast());
  EXPECT_EQ(engine().platform().toast()->text, "No Internet");
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 0);
  ps.FreeCashAdComplete();
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 0);

  engine().platform().setReachable(true);
  sl::prefs().setInt(keys::GamePlayReward, 5);
  tap("WatchVideoFuncShow");
  tap("FreeCashAd");
  EXPECT_FALSE(active("WatchVideo"));
  EXPECT_EQ(sl::prefs().getInt(keys::Earn1000), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::GamePlayReward), 0);
  EXPECT_EQ(game::AdsLoader::instance->calls().back(), "FreeCash");
}

TEST_F(PauseMenu, LinksAndTheRateDialogLeaveTheLevelAlone) {
  start();
  pause();
  tap("MoreApp");
  ASSERT_FALSE(engine().platform().openedUrls().empty());
  EXPECT_NE(engine().platform().openedUrls().back().find("dev?id="), std::string::npos);
  tap("PrivacyPolicyOpen");
  EXPECT_TRUE(active("PrivacyPolicy"));
  tap("VisitWeb");
  EXPECT_EQ(engine().platform().openedUrls().back(), "https://stuntline.example/privacy.html");
  EXPECT_EQ(sl::prefs().getInt(keys::Privacy), 1);
  tap("AcceptFunc");
  EXPECT_FALSE(active("PrivacyPolicy"));

  // Rating from the pause menu completes nothing.
  sl::LogCapture logs;
  tap("RateUsDialoge");
  ASSERT_TRUE(active("MainPanel"));
  tap("Close");
  EXPECT_FALSE(active("MainPanel"));
  EXPECT_FALSE(logs.contains("CheckLevelComplete"));
  EXPECT_TRUE(active("PauseDialoge"));
}

// The three control modes drive the car, and the keys do in every mode.
TEST_F(PauseMenu, EveryControlModeSteersTheCar) {
  PauseSettings& ps = start();
  finishOpening();
  frames(1);
  VehicleController* vc = gm().ActiveVehicle->get<VehicleController>();
  sl::Input& in = engine().input();

  // Steering wheel: a finger turns it a quarter to the right; let go, it
  // springs back.
  sl::SteeringWheel& wheel = *ps.leftSteering;
  ASSERT_TRUE(wheel.object().activeInHierarchy());
  const glm::vec2 c(640.0f - 450.0f, 360.0f + 200.0f);
  in.pointerDown(0, c + glm::vec2(0, -110));
  frames(1);
  for (int i = 1; i <= 10; ++i) {
    const float a = glm::radians(9.0f * static_cast<float>(i));
    in.pointerMove(0, c + 110.0f * glm::vec2(std::sin(a), -std::cos(a)));
    frames(1);
  }
  EXPECT_NEAR(wheel.angleDegrees(), 90.0f, 1.0f);
  frames(2);
  EXPECT_NEAR(vc->lastInput().steer, 0.5f, 0.01f);
  in.pointerUp(0, c + glm::vec2(110, 0));
  frames(30);
  EXPECT_EQ(wheel.angleDegrees(), 0.0f);
  EXPECT_EQ(vc->lastInput().steer, 0.0f);

  // Touch buttons.
  ps.SetControls(0);
  frames(1);
  hold("SteerLeft", 3);
  EXPECT_EQ(vc->lastInput().steer, -1.0f);
  frames(2);

  // Tilt: E tips the phone right, scaled by the sensitivity.
  ps.SetControls(2);
  frames(1);
  in.keyDown("E");
  frames(40);
  EXPECT_NEAR(vc->lastInput().steer, 0.6f, 0.01f);
  VehicleController::setTiltSensitivity(1.5f);
  frames(2);
  EXPECT_NEAR(vc->lastInput().steer, 0.9f, 0.01f);
  in.keyUp("E");
  frames(40);
  EXPECT_EQ(vc->lastInput().steer, 0.0f);
  // The gamepad's right stick tips it too; the keys steer in every mode.
  in.setGamepadAxis("Tilt", -1.0f);
  frames(40);
  EXPECT_NEAR(vc->lastInput().steer, -0.9f, 0.01f);
  in.setGamepadAxis("Tilt", 0.0f);
  in.keyDown("Right");
  frames(40);
  EXPECT_EQ(vc->lastInput().steer, 1.0f);
  in.keyUp("Right");
}

}  // namespace
