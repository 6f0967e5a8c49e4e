/*
 * Checks the loading screen's manager on a bare engine with two small scenes, each building its
 * own loader. A load begun with LoadLevel fills the bar and then holds until the button is
 * pressed, while LoadLevelSplash switches by itself. The loader dies with its scene, so a test
 * must fetch LoadingManager::instance again after a switch.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/shell/loading_manager.h"
#include "game/shell/ui_kit.h"
#include "press.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
using game::LoadingManager;

void registerScenes(sl::Engine& e) {
  for (const char* name : {"From", "To"}) {
    e.scenes().registerScene(name, [](sl::Engine& en) {
      sl::Object& c = game::ui::canvas(en, "Canvas");
      game::buildLoadingScreen(c, "loading", true);
    });
  }
  e.scenes().switchNow("From");
  // Half a second is 30 frames of kDt, so 15 frames bring the bar to 50 %.
  e.scenes().setLoadSeconds(0.5);
}

std::string text(const LoadingManager& lm) { return lm.loadingText->text(); }

TEST(LoadingManager, BarAndPercentRounding) {
  struct Case {
    float progress;
    float bar;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, 0.0f, "0 %"},   {0.45f, 0.5f, "50 %"},  {0.1125f, 0.125f, "12 %"},  // 12.5 goes to the even 12
      {0.1215f, 0.135f, "14 %"}, {0.9f, 1.0f, "100 %"}, {1.0f, 1.0f, "100 %"},
  };
  for (const Case& c : cases) {
    // The bar is full at a progress of 0.9: 0.45 / 0.9 gives 0.5, and 1.0 is held at 1. Halves
    // round to the even number, so 13.5 becomes 14.
    float f = LoadingManager::barFraction(c.progress);
    EXPECT_NEAR(f, c.bar, 1e-5) << c.progress;
    EXPECT_EQ(LoadingManager::percentText(f), c.text) << c.progress;
  }
}

TEST(LoadingManager, HeldLoadWaitsForTheButton) {
  sl::Engine e;
  sl::UiSystem::install(e);
  registerScenes(e);
  LoadingManager& lm = *LoadingManager::instance;
  sl::Ref<LoadingManager> old(&lm);
  lm.LoadLevel("To");
  EXPECT_EQ(text(lm), "0 %");  // shown in the same frame
  for (int i = 0; i < 15; ++i) e.frame(kDt);
  EXPECT_EQ(text(lm), "50 %");
  EXPECT_NEAR(lm.loadingBar->value(), 0.5f, 1e-3);
  EXPECT_FALSE(lm.LoadButton->object().activeSelf());
  // A full second, well past the load's end, shows that the scene stays until the button is
  // pressed.
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  EXPECT_EQ(text(lm), "100 %");
  EXPECT_TRUE(lm.LoadButton->object().activeSelf());
  EXPECT_FALSE(lm.Loadingimage->activeSelf());
  EXPECT_EQ(e.scenes().currentName(), "From");

  lm.LoadButton->object().parent()->setActive(true);  // the panel the caller shows
  ASSERT_TRUE(pressLikeFinger(e, &lm.LoadButton->object(), "LoadButton"));
  e.frame(kDt);
  EXPECT_EQ(e.scenes().currentName(), "To");
  EXPECT_FALSE(old);
  // The new scene's loader registered itself over the stale registration.
  ASSERT_TRUE(LoadingManager::instance);
  EXPECT_NE(LoadingManager::instance.get(), nullptr);
}

TEST(LoadingManager, ImmediateLoadNeverShowsTheButtonAndSwitchesAlone) {
  sl::Engine e;
  registerScenes(e);
  sl::Ref<LoadingManager> lm = LoadingManager::instance;
  sl::Object* button = &lm->LoadButton->object();
  lm->LoadLevelSplash("To");
  bool shown = false;
  // The scene name is tested before each pass, so the raw button pointer is not read once its
  // scene is gone. The 40 frames leave room beyond the load's 30.
  for (int i = 0; i < 40 && e.scenes().currentName() == "From"; ++i) {
    shown = shown || button->activeSelf();
    e.frame(kDt);
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ(e.scenes().currentName(), "To");
  EXPECT_FALSE(lm);  // the loader went with its scene
  ASSERT_TRUE(LoadingManager::instance);
  LoadingManager::instance->SwitchScene();  // no held load: nothing happens
  e.frame(kDt);
  EXPECT_EQ(e.scenes().currentName(), "To");
}

TEST(LoadingManager, SecondLoaderRemovesItselfAndImagesCycle) {
  sl::Engine e;
  registerScenes(e);
  sl::Ref<LoadingManager> first = LoadingManager::instance;
  sl::Object& c2 = game::ui::canvas(e, "Canvas2");
  game::buildLoadingScreen(c2, "loading2", false);
  e.frame(kDt);
  EXPECT_EQ(LoadingManager::instance, first);
  int loaders = 0;
  for (auto& r : e.roots()) {
    std::vector<LoadingManager*> found;
    // Passing true counts loaders on hidden objects too.
    r->getAllInChildren(found, true);
    loaders += static_cast<int>(found.size());
  }
  EXPECT_EQ(loaders, 1);

  // 0.02 s: all hidden; each 0.5 s another image shows.
  LoadingManager& lm = *first;
  auto shownImages = [&] {
    int n = 0;
    for (auto& img : lm.loadingImages) n += img->activeSelf();
    return n;
  };
  // With the frame above this makes 4 frames, about 0.07 s. The next steps reach 35 frames (0.58
  // s) and 95 frames (1.58 s); images appear at 0.52, 1.02 and 1.52 s and stay, hence 0, 1 and 3.
  for (int i = 0; i < 3; ++i) e.frame(kDt);
  EXPECT_EQ(shownImages(), 0);
  for (int i = 0; i < 31; ++i) e.frame(kDt);
  EXPECT_EQ(shownImages(), 1);
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  EXPECT_EQ(shownImages(), 3);

  lm.loadingImages.clear();
  for (int i = 0; i < 240; ++i) e.frame(kDt);  // empty list: cycles do nothing
  lm.SwitchScene();  // no held load: nothing happens
  e.frame(kDt);
  EXPECT_EQ(e.scenes().currentName(), "From");
}

}  // namespace
