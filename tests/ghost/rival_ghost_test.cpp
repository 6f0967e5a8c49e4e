/*
 * Races a recorded ghost against a copy of itself that has been exported and imported again. A
 * made-up recording goes into the data folder and through exportGhost and importGhost first; the
 * game then boots on that same folder, so both sets of files are there before the level is built.
 * Preferences are set between the boot and the first frame, because that frame builds the scene
 * that reads them. From the frame the ghosts start, both cars are stepped together and compared
 * pose by pose.
 */
#include "game/ghost/rival_ghost.h"

#include <sstream>

#include "app/ghost_share.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/tyers.h"
#include "game/progress/pref_keys.h"
#include "tests/harness.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The player's own ghost of level 1 with the Buggy: a wavy line along the
// start straight, every wheel with poses of its own.
void writeOwnGhost(const fs::path& dir, int frames) {
  std::vector<GhostSetFile> files;
  std::vector<GhostShot> body;
  for (int k = 0; k < frames; ++k) {
    const float t = static_cast<float>(k);
    // Time marks lie 16.6 apart, close to one 1/60 s frame in milliseconds, and z grows by 0.25 a
    // shot, so shot 89 stands at z = 22.25.
    body.emplace_back(16.6f * t, glm::vec3(0.3f * std::sin(t * 0.1f), 1.0f, 0.25f * t),
                      glm::angleAxis(0.01f * t, glm::vec3(0, 1, 0)));
  }
  files.push_back({ghostBodyFile(dir, "GhostBuggy", 1), {}});
  writeGhostList(body, files.back().bytes);
  int w = 0;
  for (const char* name : {"FL", "FR", "RL", "RR"}) {
    std::vector<GhostShot1> wheel;
    for (int k = 0; k < frames; ++k) {
      const float t = static_cast<float>(k);
      // With w from 0 to 3 the wheels sit at x = -1.5, -0.5, 0.5 and 1.5, so two wheel files
      // swapped on the way would show up as a position mismatch.
      wheel.emplace_back(16.6f * t, glm::vec3(w - 1.5f, 0.4f, 0.25f * t), glm::angleAxis(0.2f * t, glm::vec3(1, 0, 0)));
    }
    files.push_back({ghostWheelFile(dir, "GhostBuggy", name, 1), {}});
    writeGhostList(wheel, files.back().bytes);
    ++w;
  }
  ASSERT_TRUE(writeGhostSet(ghostSetManifest(dir, "GhostBuggy", 1), files));
}

class RivalGhostRace : public GameHarness {};

// Exported by one player and imported by another, a run plays exactly as
// the exporter's own ghost: the same pose on every frame, wheels included.
TEST_F(RivalGhostRace, AnImportedGhostPlaysFrameForFrameAsTheOriginal) {
  constexpr int kFrames = 90;
  writeOwnGhost(dataDir(), kFrames);
  const fs::path archive = dataDir() / "shared.ghost";
  std::ostringstream out, err;
  ASSERT_EQ(app::exportGhost(dataDir().string(), "1", "Buggy", archive.string(), out, err), app::kShareOk) << err.str();
  ASSERT_EQ(app::importGhost(dataDir().string(), archive.string(), out, err), app::kShareOk) << err.str();

  bootWithoutScene("GamePlay");
  sl::prefs().setInt(keys::Level, 1);
  sl::prefs().setInt(keys::UnlockedLevel, 1);
  sl::prefs().setInt(keys::Vehicle, 0);
  sl::prefs().setInt(keys::Recorded, 1);
  frames(1);
  CarPhysics& car = *GameManager::instance->ActiveVehicle->get<CarPhysics>();
  // Waits at most 1200 frames, 20 s of game time, and stops on the very frame the flag rises; the
  // comparison below depends on not stepping past it.
  for (int i = 0; i < 20 * 60 && !car.IsGhostStart; ++i) frames(1);
  ASSERT_TRUE(car.IsGhostStart) << "own ghost never started";
  sl::Object* own = car.object().get<Ghost>()->theGhost.get();
  RivalGhost* rival = car.object().get<RivalGhost>();
  ASSERT_TRUE(own && rival && rival->theGhost);
  sl::Object* theirs = rival->theGhost.get();
  EXPECT_TRUE(rival->playing());
  EXPECT_EQ(theirs->tag(), "Rival");
  EXPECT_NE(theirs->get<Tyers>()->CarMaterials.at(0)->color(), own->get<Tyers>()->CarMaterials.at(0)->color());

  const Tyers& ownWheels = *own->get<Tyers>();
  const Tyers& theirWheels = *theirs->get<Tyers>();
  int compared = 0;
  // The frame that ended the wait is compared first, so k = 1 steps nothing: 89 comparisons take
  // 88 steps.
  for (int k = 1; k < kFrames; ++k) {
    if (k > 1) frames(1);
    ASSERT_TRUE(own->activeInHierarchy() && theirs->activeInHierarchy()) << "frame " << k;
    // Exact equality on purpose: a pose that lost even the last bit in the archive fails here.
    ASSERT_EQ(theirs->position(), own->position()) << "frame " << k;
    ASSERT_EQ(theirs->rotation(), own->rotation()) << "frame " << k;
    for (size_t w = 0; w < 4; ++w) {
      ASSERT_EQ(theirWheels.wheels[w]->position(), ownWheels.wheels[w]->position()) << "frame " << k << " wheel " << w;
      ASSERT_EQ(theirWheels.wheels[w]->rotation(), ownWheels.wheels[w]->rotation()) << "frame " << k << " wheel " << w;
    }
    ++compared;
  }
  EXPECT_EQ(compared, kFrames - 1);
  // The name over the car is the exporter's (none was set: the fallback).
  sl::Object* tag = rival->nameTag.get();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->findChild("Name")->get<sl::Label>()->text(), "Rival");
  // One frame past the last compared one the run is over, and the name must vanish together with
  // the car.
  frames(1);
  EXPECT_FALSE(theirs->activeInHierarchy());
  EXPECT_FALSE(tag->activeInHierarchy());
}

}  // namespace
}  // namespace game
