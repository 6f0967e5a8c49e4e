/*
 * Runs scene switches through an engine's scene manager and checks when the old scene goes, when
 * the new one is built and what load progress reports. The test scenes each hold one root with a
 * controller that records itself in static fields, which outlive a single engine, so a test resets
 * what it relies on. The last test starts the real game through the harness.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "harness.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// A screen controller that registers itself class-wide, as the game's do.
struct Screen : sl::Component {
  static inline sl::Ref<Screen> instance;
  static inline int built = 0;
  static inline bool sawLeftover = false;
  void awake() override {
    // Looked at before the assignment below, because this is the only moment a controller left
    // from the old scene can be seen.
    if (instance) sawLeftover = true;
    instance = this;
    ++built;
  }
};

void registerScenes(sl::Engine& e) {
  for (const char* name : {"A", "B"}) {
    // The builder keeps a pointer to a string literal, so it is still valid when the scene is
    // built long after this loop.
    e.scenes().registerScene(name, [name](sl::Engine& en) { en.create(std::string("Root") + name).add<Screen>(); });
  }
}

TEST(SceneLoad, HeldLoadStopsAtNinetyPercentUntilAllowed) {
  sl::Engine e;
  registerScenes(e);
  e.scenes().switchNow("A");
  e.scenes().setLoadSeconds(0.5);
  auto load = e.scenes().loadAsync("B", false);
  ASSERT_TRUE(load);
  for (int i = 0; i < 15; ++i) e.frame(kDt);
  // Progress is scaled to stop at 0.9: 15 frames are 0.25 of 0.5 s, and half of 0.9 is 0.45.
  EXPECT_NEAR(load->progress, 0.45f, 1e-4);  // half way through the load
  for (int i = 0; i < 120; ++i) e.frame(kDt);
  EXPECT_FLOAT_EQ(load->progress, 0.9f);
  EXPECT_FALSE(load->done);
  EXPECT_EQ(e.scenes().currentName(), "A");
  load->allowSwitch = true;
  e.frame(kDt);
  EXPECT_TRUE(load->done);
  EXPECT_FLOAT_EQ(load->progress, 1.0f);
  EXPECT_EQ(e.scenes().currentName(), "B");
  EXPECT_NE(e.findPath("RootB"), nullptr);
  EXPECT_EQ(e.findPath("RootA"), nullptr);
}

TEST(SceneLoad, ImmediateLoadSwitchesWhenReadyAndOldSceneIsGoneFirst) {
  sl::Engine e;
  registerScenes(e);
  e.scenes().switchNow("A");
  sl::Object& keeper = e.create("Services");
  keeper.setPersistent(true);
  sl::Ref<Screen> first = Screen::instance;
  // Cleared after the first switch, so only the reload can set it.
  Screen::sawLeftover = false;
  e.scenes().setLoadSeconds(0.1);
  auto load = e.scenes().loadAsync("A");  // reloading the running scene
  int frames = 0;
  // The cap ends the test if the load never finishes. A load of 0.1 s takes six frames of 1/60 s.
  while (!load->done && frames < 100) {
    e.frame(kDt);
    ++frames;
  }
  EXPECT_EQ(frames, 6);
  EXPECT_FALSE(first);  // the old controller reads empty...
  EXPECT_FALSE(Screen::sawLeftover);  // ...before the new one is created
  EXPECT_TRUE(Screen::instance);
  // Persistent objects survive the switch that removes the rest of the scene.
  EXPECT_NE(e.findPath("Services"), nullptr);
}

TEST(SceneLoad, UnknownSceneLogsAndLeavesCurrentRunning) {
  sl::Engine e;
  registerScenes(e);
  e.scenes().switchNow("A");
  sl::LogCapture logs;
  EXPECT_EQ(e.scenes().loadAsync("Nowhere"), nullptr);
  EXPECT_FALSE(e.scenes().load("Nowhere"));
  // A frame is run so that a switch queued by mistake would have the chance to happen.
  e.frame(kDt);
  EXPECT_EQ(e.scenes().currentName(), "A");
  EXPECT_TRUE(logs.contains("Scene \"Nowhere\" is not registered"));
  EXPECT_NE(e.findPath("RootA"), nullptr);
}

class Boot : public GameHarness {};

TEST_F(Boot, GameStartsInItsStartSceneHeadless) {
  boot();
  frames(3);
  EXPECT_FALSE(engine().scenes().currentName().empty());
  EXPECT_TRUE(std::filesystem::is_directory(dataDir()));
}

}  // namespace
