#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/scene_manager.h"

namespace sl {
class Button;
class Label;
class Slider;
}  // namespace sl

namespace game {

// The scene loader of a scene: loads the next scene in the background while
// this one stays on screen, shows the progress, and switches either when the
// player presses the load button (held load) or as soon as it can (immediate).
class LoadingManager : public sl::Component {
 public:
  static inline sl::Ref<LoadingManager> instance;

  std::vector<sl::Ref<sl::Object>> loadingImages;
  sl::Ref<sl::Slider> loadingBar;
  sl::Ref<sl::Label> loadingText;
  sl::Ref<sl::Button> LoadButton;
  sl::Ref<sl::Object> Loadingimage;
  std::shared_ptr<sl::SceneLoad> operation;

  void awake() override;
  void start() override;

  void LoadLevel(const std::string& name);
  void LoadLevelSplash(const std::string& name);
  sl::Seq LoadAsynchronously(std::string name);
  sl::Seq LoadAsynchronouslySplash(std::string name);
  void SwitchScene();
  void StartLoading();
  sl::Seq Loading();

  // The bar's fraction and the " %" text for a load progress.
  static float barFraction(float progress);
  static std::string percentText(float fraction);

 private:
  void showProgress(float progress);
};

// Builds a scene's loading panel (hidden) and its loader under `canvas`. The
// loader sits on an object of its own that stays shown, so it is registered
// from the scene's start; its widgets live in the panel. Returns the panel.
sl::Object& buildLoadingScreen(sl::Object& canvas, const std::string& panelName, bool withLoadButton);

}  // namespace game
