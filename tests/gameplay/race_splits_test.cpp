#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/courses/autopilot.h"
#include "game/courses/course_catalogue.h"
#include "game/gameplay/best_splits.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/race_splits.h"
#include "game/ghost/ghost.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_saver.h"
#include "game/progress/pref_keys.h"
#include "ghost/level_one_attempts.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

// Attempts at level 1 in the real GamePlay scene on one data folder, each
// driven by the autopilot (the game is deterministic headless, so two
// attempts driven alike are the same run).
class RaceSplitsRun : public LevelOneAttempts {
 protected:
  void attempt(const std::function<void()>& save = {}) {
    startAttempt([&] {
      sl::prefs().setInt(keys::Recorded, 1);
      if (save) save();
    });
  }
  GameManager& gm() { return *GameManager::instance; }
  CarPhysics& car() { return *gm().activeCar(); }
  RaceSplits& race() { return *host_->engine().findAnyByName("Hud")->get<RaceSplits>(); }
  sl::Label& gapLabel() { return *host_->engine().findAnyByName("ghostGapText")->get<sl::Label>(); }
  bool gapShown() { return host_->engine().findAnyByName("GhostGap")->activeInHierarchy(); }

  Autopilot& drive() {
    EXPECT_TRUE(until([&] { return handedOver(); }, 20)) << "never handed over";
    return Autopilot::drive(host_->engine(), *gm().ActiveVehicle, 0);
  }
  // To the finish and on until the run is saved as the next ghost.
  void finish() {
    ASSERT_TRUE(until([&] { return car().IsStop; }, gm().Levels[0].LevelTime + 30)) << "never came to rest";
    GhostSaver::finishAll(host_->engine());
  }
  // The player's run time now, as the race measures it.
  float runTime() {
    const auto shots = car().object().get<Ghost>()->framesList.frames();
    return shots.empty() ? 0.0f : (shots.back().timeMark - shots.front().timeMark) / 1000.0f;
  }

};

// "Split 1 at 12.345" lines, in order.
std::vector<float> loggedSplits(const sl::LogCapture& log) {
  std::vector<float> out;
  for (const auto& line : log.lines()) {
    if (line.text.rfind("Split ", 0) != 0) continue;
    out.push_back(std::stof(line.text.substr(line.text.find(" at ") + 4)));
  }
  return out;
}

TEST_F(RaceSplitsRun, TheGhostsSplitsComeFromItsFramesAndItsOwnRunIsLevelAllTheWay) {
  sl::LogCapture log;
  attempt();
  drive();
  // When the car touched each checkpoint gate, by the run's own clock.
  std::vector<float> gates;
  while (!gm().IsComplete && runTime() < 120.0f) {
    const int score = car().Score;
    frames(1);
    if (car().Score > score && !gm().IsComplete) gates.push_back(runTime());
  }
  EXPECT_FALSE(race().hasGhost());
  EXPECT_FALSE(gapShown()) << "a gap without a ghost";
  finish();
  const std::vector<float> logged = loggedSplits(log);
  const std::vector<float> points = race().splitPoints();
  ASSERT_EQ(logged.size(), points.size());
  ASSERT_EQ(gates.size() + 1, points.size());

  std::vector<GhostShot> saved;
  ASSERT_TRUE(loadGhostFile(ghostBodyFile(dir_, "GhostBuggy", 1), saved));
  const GhostPace pace(saved, *CourseCatalogue::shared().course(0)->path);
  for (size_t k = 0; k < points.size(); ++k) {
    ASSERT_TRUE(pace.arrival(points[k])) << "split " << k;
    EXPECT_NEAR(*pace.arrival(points[k]), logged[k], kFrame) << "split " << k;
    // The gate's place, not just any place: close behind the touch of its volume.
    if (k < gates.size()) {
      EXPECT_NEAR(logged[k], gates[k], 0.4f) << "split " << k;
    }
  }
  // Written after the completed run.
  const Splits best = BestSplits::load(sl::prefs(), 1, 0, points.size() - 1);
  for (size_t k = 0; k < points.size(); ++k) EXPECT_NEAR(best[k].value_or(-1.0f), logged[k], 1e-3f);

  // The same driving again, against that run as the ghost.
  attempt();
  drive();
  int shown = 0;
  while (!gm().IsComplete && runTime() < 120.0f) {
    frames(1);
    if (!race().gap()) continue;
    ++shown;
    ASSERT_LT(std::abs(*race().gap()), RaceSplits::kTie) << "at " << runTime() << " s";
    ASSERT_TRUE(gapShown());
    ASSERT_EQ(gapLabel().text(), "0.0") << "at " << runTime() << " s";
  }
  EXPECT_GT(shown, 300) << "the gap was hardly ever shown";
  frames(2);
  for (size_t k = 0; k < points.size(); ++k) {
    ASSERT_TRUE(race().runSplits()[k] && race().ghostSplits()[k]) << "split " << k;
    EXPECT_NEAR(*race().runSplits()[k], *race().ghostSplits()[k], kFrame) << "split " << k;
  }
}

TEST_F(RaceSplitsRun, TheGapSignFollowsWhoIsAhead) {
  attempt();
  drive();
  finish();

  // Slowed by hand: no gas for two seconds after the first three.
  attempt();
  Autopilot& pilot = drive();
  frames(180);
  pilot.setEnabled(false);
  frames(120);
  pilot.setEnabled(true);
  frames(60);
  ASSERT_TRUE(race().gap());
  EXPECT_GT(*race().gap(), 0.2f);
  EXPECT_EQ(gapLabel().text().front(), '+') << gapLabel().text();
  EXPECT_EQ(gapLabel().color(), race().behindColor);
  finish();
  // The slow run is now the ghost (its checkpoint score is as good).
  ASSERT_TRUE(race().runSplits().back() && race().ghostSplits().back());
  EXPECT_GT(*race().runSplits().back(), *race().ghostSplits().back() + 0.2f);

  attempt();
  drive();
  frames(360);
  ASSERT_TRUE(race().gap());
  EXPECT_LT(*race().gap(), -0.2f);
  EXPECT_EQ(gapLabel().text().front(), '-') << gapLabel().text();
  EXPECT_EQ(gapLabel().color(), race().aheadColor);
}

TEST_F(RaceSplitsRun, BestSplitsAreWrittenOnlyByACompletedRun) {
  const std::string cp1 = keys::SplitBest(1, 0, 1), end = keys::SplitBestFinish(1, 0);
  sl::LogCapture log;
  attempt([&] {
    sl::prefs().setString(cp1, "fast");
    sl::prefs().setFloat(end, -3.0f);
  });
  drive();
  ASSERT_TRUE(until([&] { return race().runSplits().front().has_value(); }, 40)) << "never passed checkpoint 1";
  EXPECT_TRUE(log.contains("Best split " + cp1 + " holds text \"fast\""));
  EXPECT_TRUE(log.contains("Best split " + end + " holds"));
  EXPECT_FALSE(race().bestSplits().front());
  // Off the course: the failed run leaves the store as it was.
  gm().ActiveVehicle->setPosition(gm().Levels[0].GamOverTrigger->position());
  gm().ActiveVehicle->get<sl::RigidBody>()->setVelocity(glm::vec3(0.0f));
  ASSERT_TRUE(until([&] { return gm().LevelFailed->activeSelf(); }, 5));
  frames(120);
  EXPECT_EQ(sl::prefs().getString(cp1), "fast");
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(end), -3.0f);

  // Restarted past the checkpoint: nothing written either.
  attempt();
  drive();
  ASSERT_TRUE(until([&] { return race().runSplits().front().has_value(); }, 40));
  gm().RestartFun();
  frames(5);
  EXPECT_EQ(sl::prefs().getString(cp1), "fast");

  // Completed: the bad values give way to this run's times.
  attempt();
  drive();
  finish();
  ASSERT_TRUE(race().runSplits().front() && race().runSplits().back());
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(cp1), *race().runSplits().front());
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(end), *race().runSplits().back());
}

// The stored run starts when the opening ends and the player 0.3 s later,
// so a run driven like the ghost trails it by that much and no more: a
// longer fade before the hand-over gave the ghost a head start of metres.
TEST_F(RaceSplitsRun, TheGhostStartsThreeTenthsOfASecondBeforeTheHandOver) {
  attempt();
  drive();
  finish();
  attempt();
  ASSERT_TRUE(until([&] { return handedOver(); }, 20));
  const Ghost& body = *car().object().get<Ghost>();
  EXPECT_NEAR(body.lastmoveindex, 18, 2) << "stored frames shown before the hand-over";
}

TEST(BestSplits, StoredValuesThatAreNoTimeAreNoneAndOnlyBetterSplitsAreWritten) {
  sl::PrefStore store;
  store.openInMemory();
  store.setFloat(keys::SplitBest(4, 2, 1), 12.5f);
  store.setInt(keys::SplitBest(4, 2, 2), 20);
  store.setFloat(keys::SplitBest(4, 2, 3), NAN);
  store.setFloat(keys::SplitBest(4, 2, 4), 0.0f);
  store.setFloat(keys::SplitBest(4, 2, 5), 1e9f);
  store.setFloat(keys::SplitBestFinish(4, 2), 61.0f);
  sl::LogCapture log;
  const Splits best = BestSplits::load(store, 4, 2, 5);
  ASSERT_EQ(best.size(), 6u);
  EXPECT_EQ(best[0], 12.5f);
  for (size_t k = 1; k <= 4; ++k) EXPECT_FALSE(best[k]) << "checkpoint " << k + 1;
  EXPECT_EQ(best[5], 61.0f);
  EXPECT_TRUE(log.contains("Best split SplitBest4Car2Cp2 holds int 20"));
  EXPECT_TRUE(log.contains("Best split SplitBest4Car2Cp5 holds"));

  const Splits run = {13.0f, 19.0f, std::nullopt, 30.0f, 40.0f, 60.0f};
  const Splits now = BestSplits::save(store, 4, 2, run, best);
  EXPECT_EQ(store.getFloat(keys::SplitBest(4, 2, 1)), 12.5f) << "a slower split replaced the best";
  EXPECT_EQ(store.getFloat(keys::SplitBest(4, 2, 2)), 19.0f);
  EXPECT_TRUE(std::isnan(store.getFloat(keys::SplitBest(4, 2, 3)))) << "written without a time";
  EXPECT_EQ(store.getFloat(keys::SplitBest(4, 2, 5)), 40.0f);
  EXPECT_EQ(store.getFloat(keys::SplitBestFinish(4, 2)), 60.0f);
  EXPECT_EQ(now[0], 12.5f);
  EXPECT_EQ(now[5], 60.0f);
}

}  // namespace
}  // namespace game
