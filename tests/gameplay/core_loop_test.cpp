/*
 * Plays level 1 in a headless run and checks what trigger volumes, driving buttons and speed do to
 * the car and the level manager. The fixture boots the scene and steps frames until the driving
 * controls show. Table tests then set up a state, cause one event, step a few frames and check,
 * and boot afresh before the next row. Because of those reboots the scene's objects are fetched
 * again through accessors instead of being stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store_system.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"
#include "harness.h"
#include "press.h"

namespace {

using game::CarPhysics;
using game::GameManager;
namespace keys = game::keys;

// Level 1 handed over to the player, the car at rest on its start point.
class CoreLoop : public GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    bootWithoutScene("GamePlay");
    // The saved values go in after the boot and before the first frame, after which the level
    // manager is expected to exist with them.
    sl::prefs().setInt(keys::Level, 1);
    sl::prefs().setInt(keys::UnlockedLevel, 1);
    sl::prefs().setInt(keys::GameTutorial, 1);  // the instruction panel seen before
    frames(1);
    ASSERT_TRUE(GameManager::instance);
    // Waits at most 1200 frames, 20 s at 60 a second, and stops as soon as the controls show.
    for (int i = 0; i < 60 * 20 && !active("AllControls"); ++i) frames(1);
    ASSERT_TRUE(active("AllControls")) << "the opening never handed over";
  }
  // Looked up on each call: a reference kept across TearDown and SetUp would point into the scene
  // that is gone.
  GameManager& gm() { return *GameManager::instance; }
  CarPhysics& car() { return *gm().ActiveVehicle->get<CarPhysics>(); }
  sl::RigidBody& body() { return *gm().ActiveVehicle->get<sl::RigidBody>(); }
  sl::VehicleController& controller() { return *gm().ActiveVehicle->get<sl::VehicleController>(); }
  sl::Image& gauge() { return *gm().NosBtn->child(0)->get<sl::Image>(); }
  std::string label(const sl::Ref<sl::Label>& l) { return l ? l->text() : "<none>"; }

  // A trigger volume of the course, put where the car stands, as the car
  // would meet it on the road.
  sl::Object& volumeAtCar(const std::string& tag, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    sl::Object& v = engine().create(tag + "Volume");
    v.setTag(tag);
    // Placed around the car, so the overlap is there as soon as physics steps and no driving is
    // needed.
    v.setPosition(gm().ActiveVehicle->position());
    v.setRotation(rotation);
    auto& box = v.add<sl::BoxCollider>();
    box.setSize({6, 6, 8});
    // A trigger reports the overlap without pushing the car away; a solid box here would throw it.
    box.setTrigger(true);
    return v;
  }
};

// What each tag of the course does to the run, one row each.
TEST_F(CoreLoop, EachTriggerTagOfTheVehicleDoesItsPart) {
  // `before` runs while the volume doesn't exist yet, and `after` gets the volume two frames after
  // it was placed.
  struct Case {
    const char* tag;
    std::function<void()> before;
    std::function<void(sl::Object& volume)> after;
  };
  // Used by the Respawn row only, so that a spawn point left at its old rotation would fail the
  // check.
  const glm::quat turned = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
  const Case cases[] = {
      {"Time", [this]() { gm().mytime = 20.0f; },
       [this](sl::Object& v) {
         EXPECT_FLOAT_EQ(gm().mytime, 25.0f);  // the clock is not running yet
         EXPECT_FALSE(v.activeSelf());
         EXPECT_TRUE(active("TimeAdded"));
       }},
      {"CheckPoint", {},
       [this](sl::Object& v) {
         EXPECT_EQ(car().Score, 1);
         EXPECT_EQ(sl::prefs().getInt(keys::HighPoint(1)), 1);
         EXPECT_FALSE(v.activeSelf());
       }},
      {"Respawn", {},
       [this, turned](sl::Object& v) {
         EXPECT_TRUE(gm().isCheckPoint);
         EXPECT_EQ(gm().SpawnPos->position(), v.position());
         // The dot product of two unit quaternions is 1 when they are equal, which allows for
         // rounding where a plain comparison would not.
         EXPECT_NEAR(glm::dot(gm().SpawnPos->rotation(), turned), 1.0f, 1e-5f);
         EXPECT_FALSE(v.activeSelf());
       }},
      {"NOS", [this]() { gauge().setFillAmount(0.2f); },
       [this](sl::Object& v) {
         EXPECT_TRUE(car().IsNosCollected);
         EXPECT_FALSE(v.activeSelf());
         const float at = gauge().fillAmount();
         seconds(1.0);  // 0.4 a second from the pickup, 0.01 from the level manager
         // Starting from 0.2 leaves room for the 0.41 gained in this second, so a full gauge can't
         // cut the measurement short.
         EXPECT_NEAR(gauge().fillAmount() - at, 0.41f, 0.01f);
       }},
      {"Coin", {},
       [this](sl::Object& v) {
         EXPECT_EQ(gm().CoinsCollected, 1);
         EXPECT_EQ(gm().Levels[0].CollectedCoins, 1);
         EXPECT_EQ(label(gm().coinsText), "1/" + std::to_string(gm().Levels[0].NoOfCoins));
         EXPECT_TRUE(car().IsCoin);
         EXPECT_FALSE(v.activeSelf());
       }},
      {"Booster", {},
       [this](sl::Object& v) {
         EXPECT_TRUE(car().isBooster);
         EXPECT_TRUE(gm().GasButton->pressing());
         EXPECT_FALSE(v.get<sl::BoxCollider>()->enabled()) << "each pad boosts once";
       }},
      {"Finish", {},
       [this](sl::Object&) {
         EXPECT_TRUE(gm().IsOver && gm().gameOver && gm().IsComplete);
         EXPECT_FALSE(gm().isTime);
         EXPECT_TRUE(car().IsFinish);
         EXPECT_EQ(car().Score, 1);
         EXPECT_EQ(sl::prefs().getInt(keys::HighPoint(1)), 1);
         EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), 2);
         EXPECT_FALSE(active("AllControls"));
       }},
      {"GameOver", [this]() { gm().isTime = true; },
       [this](sl::Object&) {
         // The row turned the clock on itself. The car is at rest, so otherwise the clock would be
         // off already and this check would prove nothing.
         EXPECT_FALSE(gm().isTime);
         EXPECT_EQ(sl::prefs().getInt(keys::Recorded), 1);
         // The fail panel comes after a delay, so it is looked for only once 1.2 s have passed.
         seconds(1.2);
         EXPECT_TRUE(active("LevelFailed"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    if (c.before) c.before();
    sl::Object& v = volumeAtCar(c.tag, std::string(c.tag) == "Respawn" ? turned : glm::quat(1, 0, 0, 0));
    frames(2);
    c.after(v);
    // Each row starts from a fresh scene, so scores, gauges and flags don't carry over. The last
    // SetUp leaves a running game for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// A later pad of the same run boosts as long as the first one.
TEST_F(CoreLoop, EveryBoostPadGivesTheWholeBoost) {
  for (int pad = 0; pad < 2; ++pad) {
    SCOPED_TRACE(pad);
    volumeAtCar("Booster");
    frames(2);
    ASSERT_TRUE(car().isBooster);
    int steps = 0;
    // Counts frames until the boost ends, 240 at most. 2.5 s are 150 frames, and the tolerance of
    // 0.05 s allows about 3 either way.
    for (; steps < 60 * 4 && car().isBooster; ++steps) frames(1);
    EXPECT_NEAR(steps / 60.0, 2.5, 0.05);
    EXPECT_FALSE(gm().GasButton->pressing());
    // The car is stopped and put back before the second pad is placed on it, so both boosts start
    // from rest.
    body().setVelocity(glm::vec3(0.0f));
    gm().ResetCar();
    frames(2);
  }
}

// The driving buttons, each pressed where a finger would press it.
TEST_F(CoreLoop, DrivingButtonsDoWhatTheyShow) {
  struct Case {
    const char* button;
    bool hold;  // kept down while `held` checks, then let go
    std::function<void()> before;
    std::function<void()> held;
    std::function<void()> after;
  };
  const Case cases[] = {
      {"Brake", true, {},
       [this]() {
         EXPECT_TRUE(gm().IsGasCut);
         EXPECT_FLOAT_EQ(controller().handbrake(), 0.0f);
         EXPECT_EQ(car().Brakes->material(), car().LightOff);
       },
       [this]() {
         // One frame after the release the handbrake has come back by a single step of 0.25, not
         // all the way to 1.
         EXPECT_FALSE(gm().IsGasCut);
         EXPECT_EQ(car().Brakes->material(), car().LightOn);
         EXPECT_FLOAT_EQ(controller().handbrake(), 0.25f);
       }},
      {"NosBtn", true, [this]() { gauge().setFillAmount(1.0f); },
       [this]() {
         EXPECT_TRUE(car().IsNosRun);
         EXPECT_TRUE(gm().GasButton->pressing()) << "nitro holds the gas";
         EXPECT_LT(gauge().fillAmount(), 1.0f);
       },
       [this]() {
         EXPECT_FALSE(car().IsNosRun);
         EXPECT_FALSE(gm().GasButton->pressing());
       }},
      {"ResetCar", false,
       [this]() {
         // The spawn point is moved away from the car and the car given speed and spin, so none of
         // the checks after the reset can hold by chance.
         gm().SpawnPos->setPosition(gm().ActiveVehicle->position() + glm::vec3(0, 1, 6));
         gm().SpawnPos->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
         body().setVelocity({0, 0, 12});
         body().setAngularVelocity({0, 2, 0});
       },
       {},
       [this]() {
         EXPECT_EQ(gm().ActiveVehicle->position(), gm().SpawnPos->position());
         EXPECT_NEAR(glm::dot(gm().ActiveVehicle->rotation(), gm().SpawnPos->rotation()), 1.0f, 1e-5f);
         EXPECT_EQ(body().velocity(), glm::vec3(0.0f)) << "the reset keeps no speed";
         EXPECT_EQ(body().angularVelocity(), glm::vec3(0.0f));
       }},
      {"SwitchCam", false, [this]() { ASSERT_EQ(gm().camIndex, 1); },
       {},
       [this]() {
         // The index steps from 1 back to 0, and the camera follows another target on the car.
         EXPECT_EQ(gm().camIndex, 0);
         EXPECT_EQ(gm().MainCam->get<sl::FollowCamera>()->target(), car().TargetFront.get());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.before) c.before();
    if (c.hold) {
      ASSERT_TRUE(holdLikeFinger(engine(), find(c.button), c.button));
      frames(2);
      c.held();
      find(c.button)->get<sl::Button>()->release();
      // Exactly one frame: the Brake row expects the first step of the handbrake's return, and a
      // second frame would change that value.
      frames(1);
    } else {
      ASSERT_TRUE(pressLikeFinger(engine(), find(c.button), c.button));
    }
    c.after();
    TearDown();
    SetUp();
  }
}

// The clock starts in the frame the car first reaches 5 km/h, not before
// and not after.
TEST_F(CoreLoop, TheClockStartsAtFiveKmh) {
  ASSERT_TRUE(holdLikeFinger(engine(), find("Gas"), "Gas"));
  // Holds the speed from before the latest frame. When the loop ends, the two readings lie on
  // either side of the moment the clock started.
  float before = controller().speedKmh();
  for (int i = 0; i < 60 * 10 && !gm().isTime; ++i) {
    before = controller().speedKmh();
    frames(1);
    if (!gm().isTime) {
      // Catches a late start: no frame may end at 5 km/h or more with the clock still stopped.
      EXPECT_LT(controller().speedKmh(), 5.0f);
    }
  }
  ASSERT_TRUE(gm().isTime);
  EXPECT_LT(before, 5.0f);
  EXPECT_GE(controller().speedKmh(), 5.0f);
  EXPECT_TRUE(gm().isGameStart);
}

}  // namespace
