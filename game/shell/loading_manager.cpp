/*
 * Loads scenes in the background through coroutines and builds the panel that shows their
 * progress. LoadAsynchronously() starts a held load and keeps it in operation, where SwitchScene()
 * can release it. LoadAsynchronouslySplash() lets the switch happen by itself and keeps its load
 * local, so SwitchScene() has no effect on it. Both update the bar and text once a frame until the
 * load is done.
 */
#include "game/shell/loading_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/shell/ui_kit.h"

namespace game {

namespace {
constexpr glm::vec4 kLoadingBackground{0.05f, 0.07f, 0.12f, 1.0f};
}  // namespace

void LoadingManager::awake() {
  // One loader per scene holds the slot; a later one destroys itself.
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void LoadingManager::start() {
  invoke([this] { StartLoading(); }, 0.02f, 2.0f);
}

void LoadingManager::StartLoading() {
  for (auto& img : loadingImages) {
    if (img) img->setActive(false);
  }
  startSequence(Loading());
}

sl::Seq LoadingManager::Loading() {
  // The wait comes before each image, so with the four dots built below the first appears after
  // 0.5 s and the last after 2 s.
  for (size_t i = 0; i < loadingImages.size(); ++i) {
    co_await sl::waitSeconds(0.5);
    // The reference is read after the wait, because the image may have been destroyed meanwhile.
    if (sl::Object* img = loadingImages[i].get()) img->setActive(true);
  }
}

void LoadingManager::LoadLevel(const std::string& name) { startSequence(LoadAsynchronously(name)); }

void LoadingManager::LoadLevelSplash(const std::string& name) { startSequence(LoadAsynchronouslySplash(name)); }

// Progress 0.45 fills half the bar; 0.9 and above fill it completely.
float LoadingManager::barFraction(float progress) { return std::clamp(progress / 0.9f, 0.0f, 1.0f); }

// For example, 0.125 becomes 12.5 and is shown as "12 %".
std::string LoadingManager::percentText(float fraction) {
  // nearbyint rounds a half to the even neighbour in the default mode.
  return std::to_string(static_cast<int>(std::nearbyint(fraction * 100.0f))) + " %";
}

void LoadingManager::showProgress(float progress) {
  const float fraction = barFraction(progress);
  if (loadingBar) loadingBar->setValue(fraction);
  if (loadingText) loadingText->setText(percentText(fraction));
}

// The name is taken by value: the coroutine keeps its own copy when it outlives the caller's
// string.
sl::Seq LoadingManager::LoadAsynchronously(std::string name) {
  operation = engine().scenes().loadAsync(name, false);
  // The local pointer keeps this loop on its own load even if another call replaces operation.
  std::shared_ptr<sl::SceneLoad> op = operation;
  if (!op) co_return;
  while (!op->done) {
    showProgress(op->progress);
    // From here the load waits for SwitchScene(). The branch runs every frame until then,
    // repeating the same two settings.
    if (op->progress >= sl::SceneManager::kHeldProgress) {
      if (LoadButton) LoadButton->object().setActive(true);
      if (Loadingimage) Loadingimage->setActive(false);
    }
    co_await sl::nextFrame();
  }
}

sl::Seq LoadingManager::LoadAsynchronouslySplash(std::string name) {
  std::shared_ptr<sl::SceneLoad> op = engine().scenes().loadAsync(name, true);
  if (!op) co_return;
  while (!op->done) {
    showProgress(op->progress);
    co_await sl::nextFrame();
  }
}

void LoadingManager::SwitchScene() {
  if (operation && !operation->done) operation->allowSwitch = true;
}

sl::Object& buildLoadingScreen(sl::Object& canvas, const std::string& panelName, bool withLoadButton) {
  sl::Engine& e = canvas.engine();
  // Opaque: the scene behind is torn down or not built yet.
  sl::Object& panel = ui::backdrop(canvas, panelName, kLoadingBackground);
  ui::label(panel, "LoadingTitle", "loading.title", {0, -150}, {600, 80}, 56, ui::kText);

  sl::Object& barObj = ui::progressBar(panel, "loadingBar", {0, 40}, {720, 34});
  sl::Object& text = ui::label(panel, "loadingText", "0 %", {0, 100}, {300, 50}, 32, ui::kText);

  sl::Object& dots = sl::RectTransform::create(panel, "LoadingImages", {0, -40}, {300, 40});
  std::vector<sl::Ref<sl::Object>> images;
  for (int i = 0; i < 4; ++i) {
    // The centres fall at x = -90, -30, 30 and 90, a row centred on its parent.
    sl::Object& dot = ui::dot(dots, "loadingImages" + std::to_string(i), {-90.0f + 60.0f * static_cast<float>(i), 0.0f},
                              26.0f, ui::kAccent);
    images.emplace_back(&dot);
  }
  sl::Object& busy = ui::label(panel, "Loadingimage", "loading.wait", {0, 170}, {500, 40}, 26, ui::kTextDim);

  sl::Object* buttonObj = nullptr;
  if (withLoadButton) {
    buttonObj = &ui::button(panel, "LoadButton", "loading.continue", {0, 200}, {320, 84}, ui::kPrimary);
    buttonObj->setActive(false);
  }

  sl::Object& host = e.create("LoadingManager", &canvas);
  auto& lm = host.add<LoadingManager>();
  lm.loadingImages = std::move(images);
  lm.loadingBar = barObj.get<sl::Slider>();
  lm.loadingText = text.get<sl::Label>();
  lm.Loadingimage = &busy;
  if (buttonObj) {
    lm.LoadButton = buttonObj->get<sl::Button>();
    // The handler holds a checked reference, not a raw pointer, so a click after the loader is
    // gone does nothing.
    sl::Ref<LoadingManager> self(&lm);
    buttonObj->get<sl::Button>()->addOnClick([self] {
      if (self) self->SwitchScene();
    });
  }
  panel.setActive(false);
  return panel;
}

}  // namespace game
