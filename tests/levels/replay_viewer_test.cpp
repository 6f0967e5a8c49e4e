#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store_system.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_replay.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/replay_choice.h"
#include "game/levels/level_selection.h"
#include "game/progress/pref_keys.h"
#include "tests/levels/menu_harness.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;

// The player's own ghost of a level: a body and four wheels.
void writeGhost(const fs::path& dir, const std::string& ghostName, int level, int frames,
                const std::function<float(int)>& mark = [](int k) { return 16.6f * k; }) {
  std::vector<game::GhostSetFile> files;
  std::vector<game::GhostShot> body;
  for (int k = 0; k < frames; ++k) body.emplace_back(mark(k), glm::vec3(0, 1, 0.3f * k), glm::quat(1, 0, 0, 0));
  files.push_back({game::ghostBodyFile(dir, ghostName, level), {}});
  game::writeGhostList(body, files.back().bytes);
  for (const char* w : {"FL", "FR", "RL", "RR"}) {
    std::vector<game::GhostShot1> wheel;
    for (int k = 0; k < frames; ++k) wheel.emplace_back(16.6f * k, glm::vec3(1, 0.4f, 0.3f * k), glm::quat(1, 0, 0, 0));
    files.push_back({game::ghostWheelFile(dir, ghostName, w, level), {}});
    game::writeGhostList(wheel, files.back().bytes);
  }
  ASSERT_TRUE(game::writeGhostSet(game::ghostSetManifest(dir, ghostName, level), files));
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // The store's own files are compared through the store.
    if (!e.is_regular_file() || name.rfind("prefs.sqlite", 0) == 0 || name == "stuntline.lock") continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

class ReplayViewer : public MenuHarness {
 protected:
  game::GhostReplay* viewer() {
    sl::Object* o = find("GhostReplay");
    return o ? o->get<game::GhostReplay>() : nullptr;
  }
  bool until(const std::function<bool()>& pred, double s) {
    for (int i = 0; i < static_cast<int>(s * 60) && !pred(); ++i) frames(1);
    return pred();
  }
  std::string scene() { return engine().scenes().currentName(); }
};

// Watching a run from the level list, with every control of the viewer
// and both ways out, changes nothing the game keeps: every store key and
// every file of the data folder are as before, and the list comes back on
// the page and level the player left.
TEST_F(ReplayViewer, WatchingChangesNoProgressAndReturnsToTheSamePage) {
  open("LevelSelection", [&] {
    sl::prefs().setInt(keys::UnlockedLevel, 12);
    sl::prefs().setInt(keys::Vehicle, 1);  // the MuscleCar has no ghost here; the Buggy has
    sl::prefs().setInt(keys::Earning, 777);
    sl::prefs().setFloat(keys::TimeInMission(7), 41.5f);
    writeGhost(dataDir(), "GhostBuggy", 7, 150);
  });
  seconds(1.5);
  EXPECT_FALSE(active("WatchBest")) << "level 12 has no ghost";
  ASSERT_TRUE(press("Leftbtn"));
  seconds(1.0);
  ASSERT_TRUE(press("LevelBtns6"));
  frames(2);
  ASSERT_TRUE(active("WatchBest"));
  EXPECT_EQ(label("WatchLevel"), "7");
  frames(2);
  const std::string storeBefore = sl::prefs().toJson();
  const auto filesBefore = filesIn(dataDir());

  for (bool byKey : {false, true}) {
    ASSERT_TRUE(press("WatchBest"));
    ASSERT_TRUE(until([&] { return scene() == "GhostReplay" && viewer(); }, 5));
    frames(2);
    game::GhostReplay& v = *viewer();
    EXPECT_EQ(v.level, 7);
    EXPECT_EQ(v.vehicle, 0);
    ASSERT_EQ(v.run.frames(), 150u);
    ASSERT_TRUE(v.car && v.car->activeInHierarchy());

    // Slow, paused, a drag round the car, the course cameras, fast to the end.
    ASSERT_TRUE(press("Speed0"));
    const double at = v.playhead;
    frames(4);
    EXPECT_NEAR(v.playhead - at, 1.0, 0.01);  // a quarter frame per frame: 16.6 ms marks, 1/60 s frames
    ASSERT_TRUE(press("PauseToggle"));
    frames(1);
    const glm::vec3 still = v.car->position();
    frames(10);
    EXPECT_EQ(v.car->position(), still);
    EXPECT_TRUE(active("PausedText"));
    // A drag on the view takes the chase camera into orbit and turns it.
    EXPECT_EQ(v.view, game::GhostReplay::View::Chase);
    const glm::vec3 camBefore = v.camera->position();
    sl::Input& in = engine().input();
    in.pointerDown(1, {640, 300});
    frames(1);
    for (int i = 1; i <= 10; ++i) {
      in.pointerMove(1, {640.0f + 20.0f * static_cast<float>(i), 300});
      frames(1);
    }
    in.pointerUp(1, {840, 300});
    frames(1);
    EXPECT_EQ(v.view, game::GhostReplay::View::Orbit);
    EXPECT_TRUE(active("DragHint"));
    EXPECT_GT(glm::distance(v.camera->position(), camBefore), 1.0f) << "the drag did not turn the orbit camera";
    ASSERT_TRUE(press("NextView"));  // along the course
    ASSERT_TRUE(press("PauseToggle"));
    ASSERT_TRUE(press("Speed3"));
    ASSERT_TRUE(until([&] { return v.paused; }, 3));
    EXPECT_EQ(v.playhead, v.lastFrame());
    ASSERT_TRUE(press("Restart"));
    EXPECT_EQ(v.playhead, 1.0);
    EXPECT_FALSE(v.paused);
    frames(5);

    if (byKey) {
      in.keyDown("Escape");
      frames(1);
      in.keyUp("Escape");
    } else {
      ASSERT_TRUE(press("Leave"));
    }
    ASSERT_TRUE(until([&] { return scene() == "LevelSelection"; }, 5));
    seconds(1.5);
    EXPECT_EQ(game::LevelSelection::instance->count, 1) << "back on another page";
    EXPECT_TRUE(active("WatchBest"));
    EXPECT_EQ(sl::prefs().getInt(keys::Level), 7);
    EXPECT_EQ(sl::prefs().toJson(), storeBefore) << (byKey ? "after the back key" : "after the leave button");
  }
  EXPECT_EQ(filesIn(dataDir()), filesBefore);
}

// A run plays at the speed it was driven, whatever frame rate recorded it;
// time marks that go backwards are not a clock, and 60 frames a second is.
TEST_F(ReplayViewer, PacedByTheRunsOwnClock) {
  struct Case {
    const char* what;
    std::function<float(int)> mark;
    bool trusted;
  } cases[] = {
      {"60 fps", [](int k) { return 1000.0f / 60.0f * k; }, true},
      {"30 fps", [](int k) { return 1000.0f / 30.0f * k; }, true},
      {"a paused stretch", [](int k) { return k < 10 ? 20.0f * k : k < 40 ? 200.0f : 200.0f + 20.0f * (k - 39); },
       true},
      {"marks going backwards", [](int k) { return k % 2 ? 0.0f : 16.0f * k; }, false},
  };
  for (const Case& c : cases) {
    writeGhost(dataDir(), "GhostBuggy", 2, 600, c.mark);
    open(game::kReplayScene, [] { sl::prefs().setInt(keys::Level, 2); });
    frames(2);
    ASSERT_NE(viewer(), nullptr) << c.what;
    game::GhostReplay& v = *viewer();
    auto msAt = [&](double f) {
      const int i = static_cast<int>(f);
      return c.mark(i) + (c.mark(i + 1) - c.mark(i)) * static_cast<float>(f - i);
    };
    const double from = v.playhead;
    frames(60);  // a second at 1x
    if (c.trusted) {
      EXPECT_NEAR(msAt(v.playhead) - msAt(from), 1000.0, 1.0) << c.what;
    } else {
      EXPECT_NEAR(v.playhead - from, 60.0, 0.01) << c.what;
    }
  }
}

// Opened with nothing to show, the viewer says so and still lets the player out.
TEST_F(ReplayViewer, WithoutARunItSaysSoAndLeaves) {
  open(game::kReplayScene, [] { sl::prefs().setInt(keys::Level, 3); });
  frames(3);
  EXPECT_TRUE(active("NoRun"));
  ASSERT_TRUE(press("Leave"));
  ASSERT_TRUE(until([&] { return scene() == "LevelSelection"; }, 5));
}

}  // namespace
