#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <tuple>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/prefabs/vehicle_models.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

// The garage's cars, in its order: a run's name says which car drove.
constexpr std::array<const char*, 5> kVehicles = {"Buggy", "MuscleCar", "MonsterTruck", "RallyCar", "SuperCar"};

// The autopilot plays each level with each car in the real GamePlay scene,
// with boost pads, pickups, checkpoints and fail zones at work: it must
// reach the finish with the three-star margin on the clock, never fail, and
// the completion panel must follow. Each run is its own test, so CTest
// spreads the 150 over its jobs. All the way, from the start flight to the
// view behind the completion panel, no camera that draws may stand inside
// solid geometry (its near plane would cut it open).
class FullGameContent : public GameHarness, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  // Steps until `done` holds or the fail panel shows; false if neither
  // happened within `seconds`. The panels are held, not searched for.
  template <typename Done>
  bool stepUntil(GameManager& gm, Done done, double seconds) {
    const int limit = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < limit; ++i) {
      if (done() || failed(gm)) return true;
      frames(1);
      checkCameras();
    }
    return done() || failed(gm);
  }
  // Near-plane corners lie about 0.35 m from the eye at the driving view.
  void checkCameras() {
    ++frame_;
    sl::PhysicsWorld* world = sl::PhysicsWorld::of(engine());
    if (!world || insideReports_ >= 5) return;
    for (sl::Camera* cam : sl::Camera::enabledCameras()) {
      const glm::vec3 p = cam->object().position();
      for (sl::Collider* c : world->overlapSphere(p, 0.35f)) {
        ADD_FAILURE() << "frame " << frame_ << ": camera " << cam->object().name() << " at (" << p.x << ", " << p.y
                      << ", " << p.z << ") is inside " << c->object().name() << " (parent "
                      << (c->object().parent() ? c->object().parent()->name() : std::string("-")) << ") at ("
                      << c->object().position().x << ", " << c->object().position().y << ", "
                      << c->object().position().z << "); the car at (" << car().x << ", " << car().y << ", "
                      << car().z << ")";
        if (++insideReports_ >= 5) return;
      }
    }
  }
  static glm::vec3 car() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->ActiveVehicle ? gm->ActiveVehicle->position() : glm::vec3(0.0f);
  }
  int frame_ = 0;
  int insideReports_ = 0;
  static bool shown(const sl::Ref<sl::Object>& o) { return o && o->activeInHierarchy(); }
  static bool failed(GameManager& gm) { return shown(gm.LevelFailed); }
};

TEST_P(FullGameContent, AutopilotFinishesWithTimeToSpare) {
  const auto [level, vehicle] = GetParam();
  bootWithoutScene("GamePlay");
  const auto& models = game::vehicleModels();
  ASSERT_EQ(models.size(), kVehicles.size()) << "the garage's cars changed: update kVehicles";
  ASSERT_EQ(models[static_cast<size_t>(vehicle)].name, kVehicles[static_cast<size_t>(vehicle)]);
  sl::prefs().setInt(keys::Level, level);
  sl::prefs().setInt(keys::Vehicle, vehicle);
  sl::prefs().setInt(keys::UnlockedLevel, GameManager::kLastLevel);
  sl::prefs().setInt(keys::GameTutorial, 1);  // past the instruction panel
  frames(1);
  ASSERT_TRUE(GameManager::instance);
  GameManager& gm = *GameManager::instance;
  ASSERT_EQ(gm.playedVehicle(), vehicle);
  ASSERT_TRUE(stepUntil(gm, [&] { return shown(gm.AllControls); }, 20)) << "the driving controls never showed";
  ASSERT_TRUE(gm.ActiveVehicle);
  game::Autopilot& pilot = game::Autopilot::drive(engine(), *gm.ActiveVehicle, level - 1);

  const float levelTime = gm.Levels.at(static_cast<size_t>(level - 1)).LevelTime;
  // Time pickups add to the clock, so give the run a little past it.
  int driven = 0;  // frames on the clock
  stepUntil(gm, [&] {
    driven += gm.isTime ? 1 : 0;
    return gm.IsComplete || (gm.isTime && gm.mytime <= 0.0f);
  }, levelTime + 30.0);
  const float left = gm.mytime;
  std::printf("[ level %02d %-12s ] %5.1f s driven, %5.1f s left of %3.0f, resets %d\n", level,
              kVehicles[static_cast<size_t>(vehicle)], driven / 60.0, left, levelTime, pilot.resets());
  RecordProperty("seconds_left", std::to_string(left));
  ASSERT_FALSE(failed(gm)) << "failed at " << pilot.progress() << " m";
  ASSERT_TRUE(gm.IsComplete) << "no finish; reached " << pilot.progress() << " m";
  EXPECT_GT(left, 10.0f) << "three stars should be reachable";
  // A put-back means something on the course stopped the car.
  EXPECT_EQ(pilot.resets(), 0) << "put back on the course " << pilot.resets() << " times";

  ASSERT_TRUE(stepUntil(gm, [&] { return shown(gm.LevelComplete); }, 30)) << "no completion after the finish";
  EXPECT_FALSE(failed(gm));
  EXPECT_TRUE(shown(gm.LevelComplete));
}

INSTANTIATE_TEST_SUITE_P(Levels, FullGameContent,
                         ::testing::Combine(::testing::Range(1, GameManager::kLastLevel + 1),
                                            ::testing::Range(0, static_cast<int>(kVehicles.size()))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
                           char buf[48];
                           std::snprintf(buf, sizeof buf, "Level%02d_%s", std::get<0>(p.param),
                                         kVehicles[static_cast<size_t>(std::get<1>(p.param))]);
                           return std::string(buf);
                         });

}  // namespace
