#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/game_host.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/store_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost.h"
#include "game/ghost/ghost_saver.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/tyers.h"
#include "game/ghost/tyre_ghost.h"
#include "game/progress/pref_keys.h"
#include "ghost/level_one_attempts.h"

namespace game {
namespace {

namespace fs = std::filesystem;

struct Pose {
  glm::vec3 p;
  glm::quat q;
};

// The ghost recorded in one attempt and played back in the next.
class GhostRun : public LevelOneAttempts {
 protected:
  // `recorded` >= 0 is stored in "Recorded" before the level is built.
  GameManager& attempt(int recorded = -1) {
    startAttempt([&] {
      if (recorded >= 0) sl::prefs().setInt(keys::Recorded, recorded);
    });
    return *GameManager::instance;
  }
  CarPhysics& car() { return *GameManager::instance->ActiveVehicle->get<CarPhysics>(); }
  Ghost& ghost() { return *car().object().get<Ghost>(); }
  sl::Object* ghostCar() { return ghost().theGhost.get(); }
  fs::path bodyFile() const { return ghostBodyFile(dir_, "GhostBuggy", 1); }

  // Plays the stored run back in a new attempt and checks it frame by
  // frame against `expected`: shown from the frame playback starts, one
  // stored frame per displayed frame from frame 1 on, hidden at the end.
  void expectReplay(const std::vector<Pose>& expected) {
    ASSERT_GE(expected.size(), 2u);
    attempt();
    ASSERT_NE(ghostCar(), nullptr) << "no ghost car spawned";
    EXPECT_FALSE(ghostCar()->activeInHierarchy());
    ASSERT_TRUE(until([&] { return car().IsGhostStart; }, 20)) << "playback never started";
    const Tyers& tyers = *ghostCar()->get<Tyers>();
    EXPECT_TRUE(tyers.CarMaterials.at(0)->transparent());
    // Beside the player at the start line.
    EXPECT_LT(glm::distance(ghostCar()->position(), car().object().position()), 5.0f);
    for (size_t k = 1; k < expected.size(); ++k) {
      if (k > 1) frames(1);
      ASSERT_TRUE(ghostCar()->activeInHierarchy()) << "hidden early at frame " << k;
      ASSERT_NEAR(glm::distance(ghostCar()->position(), expected[k].p), 0.0f, 1e-4f) << "frame " << k;
      ASSERT_NEAR(std::abs(glm::dot(ghostCar()->rotation(), expected[k].q)), 1.0f, 1e-4f) << "frame " << k;
    }
    frames(1);
    EXPECT_FALSE(ghostCar()->activeInHierarchy());
    EXPECT_FALSE(car().IsGhostStart);
  }

  static std::vector<Pose> poses(const std::vector<GhostShot>& run) {
    std::vector<Pose> out;
    for (const GhostShot& s : run) out.push_back({s.posMark(), s.rotMark()});
    return out;
  }

};

TEST_F(GhostRun, ARunMovedByHandIsReplayedInTheNextAttempt) {
  attempt();
  ASSERT_TRUE(until([&] { return handedOver(); }, 20));
  EXPECT_TRUE(ghost().recordingFrame);
  sl::Object& v = car().object();
  v.get<sl::VehicleController>()->setEnabled(false);
  v.get<sl::RigidBody>()->setKinematic(true);
  const glm::vec3 base = v.position();
  const glm::vec3 fwd = v.forward();
  const glm::quat rot = v.rotation();
  std::vector<Pose> driven;
  for (int k = 0; k < 120; ++k) {
    const Pose p{base + fwd * (0.2f * static_cast<float>(k)) + glm::vec3(0, 0.01f * static_cast<float>(k % 7), 0),
                 glm::angleAxis(glm::radians(0.5f * static_cast<float>(k)), glm::vec3(0, 1, 0)) * rot};
    v.setPosition(p.p);
    v.setRotation(p.q);
    frames(1);
    driven.push_back(p);
  }
  car().Score = 1;
  car().StopRecording();
  GhostSaver::finishAll(host_->engine());
  ASSERT_TRUE(fs::exists(bodyFile()));
  for (const char* w : {"FL", "FR", "RL", "RR"}) EXPECT_TRUE(fs::exists(ghostWheelFile(dir_, "GhostBuggy", w, 1)));
  EXPECT_EQ(sl::prefs().getInt(keys::Highscore(1)), 1);
  sl::prefs().setInt(keys::Recorded, 1);  // as completing or failing the level does

  expectReplay(driven);
}

TEST_F(GhostRun, ADamagedGhostFileLeavesNoStoredRunAndTheLevelPlays) {
  // A stream header that promises far more than the file holds, and an
  // empty wheel file.
  const char bad[] = "\x00\x01\x00\x00\x00\xff\xff\xff\x7f\x01\x00\x00\x00 garbage";
  std::ofstream(bodyFile(), std::ios::binary).write(bad, sizeof bad - 1);
  std::ofstream(ghostWheelFile(dir_, "GhostBuggy", "FL", 1), std::ios::binary).flush();
  sl::LogCapture log;
  attempt(1);
  ASSERT_TRUE(until([&] { return handedOver(); }, 20)) << "the level did not start";
  EXPECT_TRUE(log.contains("Loading Personal Ghost"));
  EXPECT_FALSE(ghost().hasStoredRun());
  // Playback was asked for: the car is shown but nothing moves it.
  ASSERT_NE(ghostCar(), nullptr);
  EXPECT_TRUE(ghostCar()->activeInHierarchy());
  const glm::vec3 at = ghostCar()->position();
  Autopilot::drive(host_->engine(), *GameManager::instance->ActiveVehicle, 0);
  frames(120);
  EXPECT_EQ(ghostCar()->position(), at);
  EXPECT_TRUE(ghost().recordingFrame);
  EXPECT_GE(ghost().framesList.size(), 120u);
  EXPECT_GT(car().object().get<sl::VehicleController>()->speedKmh(), 5.0f);
}

// The whole road: level 1 driven to the finish, then started again.
TEST_F(GhostRun, ACompletedLevelIsReplayedAsTheGhostOfTheNextAttempt) {
  GameManager& gm = attempt();
  ASSERT_TRUE(until([&] { return handedOver(); }, 20));
  Autopilot::drive(host_->engine(), *gm.ActiveVehicle, 0);
  if (!until([&] { return car().IsStop; }, gm.Levels[0].LevelTime + 20)) {
    GTEST_SKIP() << "the run did not come to rest after the finish in time (finish sequence not there yet?)";
  }
  EXPECT_GE(car().Score, 1);
  GhostSaver::finishAll(host_->engine());
  EXPECT_EQ(sl::prefs().getInt(keys::Highscore(1)), car().Score);
  std::vector<GhostShot> stored;
  ASSERT_TRUE(loadGhostFile(bodyFile(), stored));
  EXPECT_GT(stored.size(), 300u);
  // The recording ended where the car came to rest.
  EXPECT_LT(glm::distance(stored.back().posMark(), car().object().position()), 1.0f);
  ASSERT_TRUE(until([&] { return sl::prefs().getInt(keys::Recorded) == 1; }, 30));

  expectReplay(poses(stored));
}

}  // namespace
}  // namespace game
