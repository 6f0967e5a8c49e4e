#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost_file.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

// A level plays bit for bit the same whether it is the first thing a
// process runs or comes after other levels: nothing of an earlier scene's
// physics may shape a later one.
class SamePlay : public GameHarness {
 protected:
  // Starts `level` in the GamePlay scene already running (or boots it),
  // hands it to the autopilot and records the car's pose for `seconds`.
  std::vector<float> drive(int level, double seconds) {
    if (!booted_) bootWithoutScene("GamePlay");
    sl::prefs().setInt(keys::Level, level);
    sl::prefs().setInt(keys::UnlockedLevel, GameManager::kLastLevel);
    if (booted_) engine().scenes().switchNow("GamePlay");
    booted_ = true;
    frames(1);
    std::vector<float> poses;
    GameManager* gm = GameManager::instance.get();
    if (!gm) return poses;
    for (int i = 0; i < 20 * 60 && !(gm->AllControls && gm->AllControls->activeInHierarchy()); ++i) frames(1);
    if (!gm->ActiveVehicle) return poses;
    game::Autopilot::drive(engine(), *gm->ActiveVehicle, level - 1);
    // To the finish, and on until the car has come to rest and the run is saved.
    int after = -1;
    for (int i = 0; i < static_cast<int>(seconds * 60) && after != 0; ++i) {
      frames(1);
      if (after > 0) --after;
      if (after < 0 && gm->IsComplete) after = 5 * 60;
      const glm::vec3 p = gm->ActiveVehicle->position();
      const glm::quat q = gm->ActiveVehicle->rotation();
      poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    finishedWith_ = gm->IsComplete ? gm->mytime : -1.0f;
    return poses;
  }
  static std::string bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The ghost file's poses; its time marks count from the game's start,
  // so they differ by design.
  std::vector<float> ghostPoses(int level) {
    std::vector<game::GhostShot> run;
    std::vector<float> out;
    if (!game::loadGhostFile(game::ghostBodyFile(dataDir(), "GhostBuggy", level), run)) return out;
    for (const auto& shot : run) {
      const glm::vec3 p = shot.posMark();
      const glm::quat q = shot.rotMark();
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  }
  float finishedWith_ = -1.0f;
  bool booted_ = false;
};

TEST_F(SamePlay, ALevelAfterOtherLevelsPlaysAsItDoesFirst) {
  const std::vector<float> first = drive(3, 200);
  const float finish = finishedWith_;
  ASSERT_GT(finish, 0.0f) << "level 3 was not finished";
  const std::vector<float> ghost = ghostPoses(3);
  EXPECT_GT(ghost.size(), 7u * 600);
  ASSERT_GT(first.size(), 7u);
  // The car went somewhere: the comparison is about a real drive.
  const glm::vec3 from(first[0], first[1], first[2]);
  const glm::vec3 to(first[first.size() - 7], first[first.size() - 6], first[first.size() - 5]);
  ASSERT_GT(glm::distance(from, to), 50.0f);
  drive(1, 200);
  drive(2, 200);
  const std::vector<float> later = drive(3, 200);
  EXPECT_EQ(finishedWith_, finish);
  EXPECT_TRUE(ghostPoses(3) == ghost) << "the ghost runs differ";
  ASSERT_EQ(later.size(), first.size());
  size_t differs = first.size();
  for (size_t i = 0; i < first.size() && differs == first.size(); ++i) {
    if (std::memcmp(&first[i], &later[i], sizeof(float)) != 0) differs = i;
  }
  EXPECT_EQ(differs, first.size()) << "the car leaves the first run's path at frame " << differs / 7;
}

}  // namespace
