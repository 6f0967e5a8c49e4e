#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/store/store_system.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

using game::CarPhysics;
using game::GameManager;
namespace keys = game::keys;

class Run : public GameHarness {
 protected:
  GameManager& start(int level) {
    bootWithoutScene("GamePlay");
    sl::prefs().setInt(keys::Level, level);
    sl::prefs().setInt(keys::UnlockedLevel, level);
    // A player past the first level's instruction panel, which holds the car.
    sl::prefs().setInt(keys::GameTutorial, 1);
    frames(1);
    return *GameManager::instance;
  }
  CarPhysics& car() { return *GameManager::instance->ActiveVehicle->get<CarPhysics>(); }
  bool until(const std::string& name, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !active(name); ++i) frames(1);
    return active(name);
  }
  sl::Image& gauge() { return *GameManager::instance->NosBtn->child(0)->get<sl::Image>(); }
  void key(const char* k) {
    engine().input().keyDown(k);
    frames(1);
    engine().input().keyUp(k);
    frames(1);
  }
};

// The opening counts 3, 2, 1 over the start flight's last seconds and says
// "GO!" on the frame the controls appear; the speed read-out follows the car.
TEST_F(Run, TheOpeningCountsDownToGoAndTheSpeedometerReadsKmh) {
  GameManager& gm = start(5);
  std::vector<std::string> seen;
  auto text = [&]() -> std::string {
    sl::Object* t = find("Countdown");
    return t ? t->findChild("Text")->get<sl::Label>()->text() : std::string();
  };
  int countdownFrames = 0;
  for (int i = 0; i < 60 * 20 && !active("AllControls"); ++i) {
    frames(1);
    if (active("Countdown") && !active("AllControls")) {
      ++countdownFrames;
      if (seen.empty() || seen.back() != text()) seen.push_back(text());
    }
  }
  ASSERT_TRUE(active("AllControls"));
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_GT(countdownFrames, 150) << "each number shows for about a second";
  EXPECT_TRUE(active("Countdown"));
  EXPECT_EQ(text(), "GO!");
  seconds(1.5);
  EXPECT_FALSE(active("Countdown"));

  gm.GasButton->setPressing(true);
  seconds(2.0);
  const float kmh = gm.ActiveVehicle->get<sl::VehicleController>()->speedKmh();
  frames(1);
  sl::Object* speed = find("speedText");
  ASSERT_NE(speed, nullptr);
  const int shown = std::stoi(speed->get<sl::Label>()->text());
  EXPECT_GT(shown, 10);
  EXPECT_NEAR(shown, kmh, 3.0f);
}

// P pauses and resumes like the two buttons, from the opening on; the
// hand-over waits for the resume instead of showing the controls over the
// pause panel, and a resume after the opening's pause brings no controls
// of its own.
TEST_F(Run, PTogglesThePauseAndTheHandOverWaitsForTheResume) {
  GameManager& gm = start(1);
  frames(5);
  key("P");
  ASSERT_TRUE(gm.isPause);
  EXPECT_TRUE(active("PauseDialoge"));
  frames(60 * 20);  // the real-time waits of the opening pass
  EXPECT_FALSE(active("AllControls")) << "handed over inside the pause";
  key("P");
  EXPECT_FALSE(gm.isPause);
  EXPECT_FALSE(active("PauseDialoge"));
  EXPECT_FALSE(active("AllControls")) << "the resume showed the controls before the hand-over";
  ASSERT_TRUE(until("AllControls", 20));
  key("P");
  EXPECT_TRUE(gm.isPause);
  EXPECT_FALSE(active("AllControls"));
  EXPECT_FLOAT_EQ(sl::Audio::globalVolume(), 0.0f);
  key("P");
  EXPECT_FALSE(gm.isPause);
  EXPECT_TRUE(active("AllControls"));
  EXPECT_FLOAT_EQ(engine().clock().timeScale(), 1.0f);
}

// A fail zone entered just before a pause: the fail sequence waits for the
// resume (the failed panel and its count-up come with the sound back on),
// and once the panel is up the pause is refused, so the two never stack.
TEST_F(Run, TheFailedPanelNeverOpensInsideThePause) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  ASSERT_TRUE(gm.Levels[0].GamOverTrigger);
  sl::Object& v = *gm.ActiveVehicle;
  v.setPosition(gm.Levels[0].GamOverTrigger->position());
  v.get<sl::RigidBody>()->setVelocity(glm::vec3(0.0f));
  for (int i = 0; i < 30 && gm.GameMusic->object().activeSelf(); ++i) frames(1);  // hidden by the fail volume
  ASSERT_FALSE(gm.GameMusic->object().activeSelf()) << "never entered the fail zone";
  gm.pauseFunction();
  ASSERT_TRUE(gm.isPause);
  frames(60 * 4);
  EXPECT_FALSE(active("LevelFailed")) << "the failed panel opened inside the pause";
  EXPECT_TRUE(active("PauseDialoge"));
  key("P");
  ASSERT_TRUE(until("LevelFailed", 3));
  EXPECT_FALSE(active("PauseDialoge"));
  EXPECT_FALSE(active("AllControls"));
  EXPECT_FLOAT_EQ(sl::Audio::globalVolume(), 1.0f);
  key("P");
  gm.pauseFunction();
  EXPECT_FALSE(gm.isPause) << "paused over the failed panel";
  EXPECT_FALSE(active("PauseDialoge"));
}

// Paused on the way to the completion (the finish crossed, the car still
// rolling): the end flight and the panel wait for the resume, and once the
// panel is up the pause is refused.
TEST_F(Run, TheCompletionPanelNeverOpensInsideThePause) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  game::Autopilot::drive(engine(), *gm.ActiveVehicle, 0);
  ASSERT_TRUE(until("EndingCam", gm.Levels[0].LevelTime + 5)) << "never reached the finish";
  key("P");
  ASSERT_TRUE(gm.isPause);
  frames(60 * 20);
  EXPECT_FALSE(active("LevelComplete")) << "the completion opened inside the pause";
  EXPECT_TRUE(active("PauseDialoge"));
  key("P");
  ASSERT_TRUE(until("LevelComplete", 30));
  EXPECT_FALSE(active("PauseDialoge"));
  key("P");
  EXPECT_FALSE(gm.isPause) << "paused over the completion panel";
  EXPECT_FALSE(active("PauseDialoge"));
}

TEST_F(Run, AutopilotFinishesLevelOneAndTheCompletionFollows) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  game::Autopilot::drive(engine(), *gm.ActiveVehicle, 0);
  const float levelTime = gm.Levels[0].LevelTime;
  ASSERT_TRUE(until("EndingCam", levelTime + 5)) << "never reached the finish";
  EXPECT_TRUE(gm.IsComplete);
  EXPECT_TRUE(gm.gameOver);
  EXPECT_FALSE(gm.isTime);
  EXPECT_FALSE(active("AllControls"));
  EXPECT_EQ(sl::prefs().getInt(keys::UnlockedLevel), 2);  // frontier level raised once
  EXPECT_GE(sl::prefs().getInt(keys::HighPoint(1)), 1);
  const float left = gm.mytime;
  EXPECT_GT(left, 10.0f) << "three stars should be reachable";
  // At rest, the end path is fixed, the end flight runs, then the panel.
  ASSERT_TRUE(until("LevelComplete", 30)) << "no completion after the finish";
  EXPECT_TRUE(car().IsStop);
  EXPECT_TRUE(car().IsEnd);
  EXPECT_EQ(sl::prefs().getInt(keys::Recorded), 1);
  EXPECT_FLOAT_EQ(gm.mytime, left);  // the clock stopped at the finish
}

// A stored level outside the catalogue is played as the nearest level, and
// everything the attempt leaves behind belongs to that level.
TEST_F(Run, AnOutOfRangeLevelIsPlayedStoredAndBookedAsTheLevelThatRan) {
  app::GameHost& h = bootWithoutScene("GamePlay");
  std::ostringstream out;
  app::ScriptRunner r(h, out);
  const char* script = R"(
set int Level 99
set int UnlockedLevel 99
set int Vehicle 7
frames 1
expect log "stored Level 99 is out of range; playing level 30"
expect pref Level 30
expect pref Vehicle 0
until active AllControls 30
autopilot on
until active LevelComplete 240
)";
  ASSERT_TRUE(r.runText(script, "level99")) << r.error();
  GameManager& gm = *GameManager::instance;
  EXPECT_EQ(gm.playedLevel(), 30);
  for (int i = 0; i < 60 * 30 && sl::prefs().getFloat(keys::TimeInMission(30)) == 0.0f; ++i) frames(1);

  const sl::PrefStore& st = sl::prefs();
  EXPECT_EQ(st.getInt(keys::UnlockedLevel), 99);  // not the frontier that ran
  EXPECT_GE(st.getInt(keys::HighPoint(30)), 1);
  EXPECT_GE(st.getInt(keys::Highscore(30)), 1);
  EXPECT_GT(st.getFloat(keys::TimeInMission(30)), 0.0f);
  EXPECT_TRUE(st.hasKey(keys::StarsIn(30)));
  std::vector<std::string> stray;
  st.forEach([&](std::string_view key, const auto&) {
    if (key.find("99") != std::string_view::npos || key.find("31") != std::string_view::npos) stray.emplace_back(key);
  });
  EXPECT_TRUE(stray.empty()) << stray.front();

  bool ghostOf30 = false;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dataDir())) {
    const std::string name = f.path().filename().string();
    EXPECT_EQ(name.find("99"), std::string::npos) << name;
    ghostOf30 = ghostOf30 || (name.rfind("Ghost", 0) == 0 && name.find("30") != std::string::npos);
  }
  EXPECT_TRUE(ghostOf30) << "no ghost file of level 30";
}

TEST_F(Run, FailZoneShowsTheFailedPanelAfterASecond) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  gm.TimeStart();
  ASSERT_TRUE(gm.isTime);
  // Drop the car off the course onto the fail zone below.
  sl::Object& v = *gm.ActiveVehicle;
  v.setPosition(v.position() + v.right() * 60.0f + glm::vec3(0, 2, 0));
  v.get<sl::RigidBody>()->setVelocity(glm::vec3(0.0f));
  bool sawFail = false;
  double t = 0, stopped = 0;
  for (; t < 15 && !active("LevelFailed"); t += 1.0 / 60) {
    frames(1);
    if (!sawFail && !gm.isTime) stopped = t;
    sawFail = sawFail || !gm.isTime;
  }
  ASSERT_TRUE(active("LevelFailed"));
  ASSERT_TRUE(sawFail) << "the clock ran on until the panel";
  EXPECT_FALSE(gm.isTime);
  EXPECT_NEAR(t - stopped, 1.0, 0.05) << "the panel comes a second after the fail zone";
  EXPECT_FALSE(active("AllControls"));
  EXPECT_EQ(sl::prefs().getInt(keys::Recorded), 1);
}

// Beside the road the verge carries the car: a car put down on the grass
// stays on it, slowed but in the run; off the verge's edge it falls and fails.
TEST_F(Run, TheVergeCarriesTheCarAndItsEdgeDropsIt) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  sl::Object& v = *gm.ActiveVehicle;
  const glm::vec3 road = v.position();
  const float halfWidth = 6.0f;  // level 1's road is 12 m wide
  v.setPosition(road + v.right() * (halfWidth + 5.0f) + glm::vec3(0, 0.5f, 0));
  v.get<sl::RigidBody>()->setVelocity(glm::vec3(0.0f));
  seconds(3.0);
  EXPECT_NEAR(v.position().y, road.y, 0.6f) << "sank or fell off the verge";
  EXPECT_TRUE(gm.GameMusic->object().activeSelf()) << "the verge counted as a fail zone";
  gm.GasButton->setPressing(true);
  seconds(2.0);
  gm.GasButton->setPressing(false);
  EXPECT_FALSE(active("LevelFailed"));
  v.setPosition(road + v.right() * (halfWidth + 25.0f) + glm::vec3(0, 0.5f, 0));
  v.get<sl::RigidBody>()->setVelocity(glm::vec3(0.0f));
  ASSERT_TRUE(until("LevelFailed", 6)) << "fell past the verge without failing";
  EXPECT_LT(v.position().y, road.y - 4.0f);
}

TEST_F(Run, NitroDrainsStopsAtTheLowMarkAndPushes) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  CarPhysics& c = car();
  auto* body = gm.ActiveVehicle->get<sl::RigidBody>();
  auto forwardSpeed = [&] { return glm::dot(body->velocity(), gm.ActiveVehicle->forward()); };

  // Gas alone for a second, then gas and nitro: nitro adds its push.
  gm.GasButton->setPressing(true);
  frames(60);
  const float afterGas = forwardSpeed();
  gauge().setFillAmount(1.0f);
  gm.NosDown();
  frames(60);
  const float afterNitro = forwardSpeed();
  EXPECT_GT(afterNitro - afterGas, afterGas * 0.5f);
  gm.NosUp();

  // One step at the low mark stops nitro in that same step.
  gauge().setFillAmount(0.052f);
  c.IsNosRun = true;
  frames(1);
  EXPECT_FALSE(c.IsNosRun);
  EXPECT_LE(gauge().fillAmount(), 0.05f);

  // A pickup refill runs while nitro runs: +0.4 and -0.2 per second.
  gauge().setFillAmount(0.5f);
  c.IsNosCollected = true;
  c.IsNosRun = true;
  frames(60);
  EXPECT_NEAR(gauge().fillAmount(), 0.7f, 0.02f);
  c.IsNosRun = false;
  gauge().setFillAmount(1.0f);
  frames(1);
  EXPECT_FLOAT_EQ(gauge().fillAmount(), 1.0f);  // a full gauge takes nothing
}

TEST_F(Run, FieldOfViewWidensUnderNitroAndNarrowsBack) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  CarPhysics& c = car();
  auto* cam = gm.MainCam->get<sl::Camera>();
  cam->setFieldOfView(c.minFOV);
  gauge().setFillAmount(1.0f);
  c.IsNosRun = true;
  frames(30);
  EXPECT_NEAR(cam->fieldOfView(), c.minFOV + c.CameraFovSpeed * 0.5f, 0.05f);
  EXPECT_TRUE(c.AfterBurner && c.AfterBurner->activeSelf());
  c.IsNosRun = false;
  frames(120);
  EXPECT_NEAR(cam->fieldOfView(), c.minFOV, c.CameraFovSpeed / 60.0f + 1e-3f);
  EXPECT_FALSE(c.AfterBurner && c.AfterBurner->activeSelf());
}

TEST_F(Run, BoostPadRunsTwoAndAHalfSecondsOnTheGasThenLetsGo) {
  GameManager& gm = start(1);
  ASSERT_TRUE(until("AllControls", 20));
  CarPhysics& c = car();
  c.isBooster = true;
  gauge().setFillAmount(0.5f);
  c.IsNosRun = true;  // no drain while a pad boosts
  frames(60);
  EXPECT_TRUE(c.isBooster);
  EXPECT_TRUE(gm.GasButton->pressing());
  EXPECT_FLOAT_EQ(gauge().fillAmount(), 0.5f);
  frames(100);
  EXPECT_FALSE(c.isBooster);
  EXPECT_FALSE(gm.GasButton->pressing());
}

}  // namespace
