#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/scene/scene_manager.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

// A long session in one process: the autopilot plays all thirty levels
// three times, each level in another vehicle every round, so every vehicle
// drives every few levels. Under the sanitizers any report ends the
// process; what is checked here is that every level finishes and that the
// resident memory after the second and third rounds stays within 5 % of
// what the first left. Minutes long: STUNTLINE_SOAK=1 runs it.
class Soak : public GameHarness {
 protected:
  static long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
  }
  static bool shown(const sl::Ref<sl::Object>& o) { return o && o->activeInHierarchy(); }

  // Plays `level` in `vehicle`, the GamePlay scene built anew as Next
  // does, until the result is stored; empty, or what went wrong.
  std::string play(int level, int vehicle) {
    sl::prefs().setInt(keys::Level, level);
    sl::prefs().setInt(keys::Vehicle, vehicle);
    engine().scenes().switchNow("GamePlay");
    frames(1);
    GameManager* gm = GameManager::instance.get();
    if (!gm) return "no level";
    for (int i = 0; i < 20 * 60 && !shown(gm->AllControls); ++i) frames(1);
    if (!shown(gm->AllControls) || !gm->ActiveVehicle) return "the driving controls never showed";
    game::Autopilot::drive(engine(), *gm->ActiveVehicle, level - 1);
    const float limit = gm->Levels.at(static_cast<size_t>(level - 1)).LevelTime + 30.0f;
    for (int i = 0; i < static_cast<int>(limit * 60) && !gm->IsComplete && !shown(gm->LevelFailed); ++i) frames(1);
    if (shown(gm->LevelFailed)) return "failed at " + std::to_string(gm->mytime) + " s";
    if (!gm->IsComplete) return "not finished in time";
    // The finish sequence, the completion panel, the stored result.
    for (int i = 0; i < 30 * 60 && !shown(gm->LevelComplete); ++i) frames(1);
    if (!shown(gm->LevelComplete)) return "no completion panel";
    seconds(2.0);
    if (sl::prefs().getInt(keys::Level) != level) return "played level " + std::to_string(sl::prefs().getInt(keys::Level));
    return {};
  }
};

TEST_F(Soak, ThirtyLevelsThreeTimesInOneProcess) {
  if (!std::getenv("STUNTLINE_SOAK")) GTEST_SKIP() << "a long run: STUNTLINE_SOAK=1";
  constexpr int kRounds = 3, kVehicles = 5;
  bootWithoutScene("GamePlay");
  sl::prefs().setInt(keys::UnlockedLevel, GameManager::kLastLevel);
  sl::prefs().setInt(keys::GameTutorial, 1);
  frames(1);
  std::vector<long> resident;
  for (int round = 0; round < kRounds; ++round) {
    for (int level = 1; level <= GameManager::kLastLevel; ++level) {
      const int vehicle = (level - 1 + round) % kVehicles;
      EXPECT_EQ(play(level, vehicle), "") << "round " << round + 1 << ", level " << level << ", vehicle " << vehicle;
    }
    resident.push_back(residentKiB());
    std::printf("[ soak ] round %d: resident %ld KiB\n", round + 1, resident.back());
    std::fflush(stdout);
  }
  for (int round = 1; round < kRounds; ++round) {
    EXPECT_LE(resident[static_cast<size_t>(round)], resident[0] + resident[0] / 20)
        << "round " << round + 1 << " grew past 5 % of the first";
  }
}

}  // namespace
