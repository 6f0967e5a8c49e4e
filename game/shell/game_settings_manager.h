#pragma once

#include <vector>

#include "engine/core/component.h"

namespace sl {
class AudioSource;
class Button;
class Label;
class Slider;
}  // namespace sl

namespace game {

// The settings panel of the menus: click and music volume, graphics
// quality and control mode are previewed as they change and stored only on
// save; cancel goes back to what the panel read when it opened.
class GameSettingsManager : public sl::Component {
 public:
  static inline sl::Ref<GameSettingsManager> instance;

  sl::Ref<sl::Slider> ClickSlider;
  sl::Ref<sl::Slider> GameMusicSlider;
  sl::Ref<sl::AudioSource> ClickSoundAudioSource;
  sl::Ref<sl::AudioSource> GameMusicAudioSource;
  float ClickSoundsValue = 0.0f;
  float GameMusicValue = 0.0f;
  sl::Ref<sl::Button> leftGfxButton;
  sl::Ref<sl::Button> rightGfxButton;
  int gfxValue = 0;
  int tempValueofGraphics = 0;
  int graphicsFinal_Value = 0;
  sl::Ref<sl::Label> gfxText;
  // Adaptive resolution: the switch's two captions, and the choice until saved.
  sl::Ref<sl::Object> adaptiveOn;
  sl::Ref<sl::Object> adaptiveOff;
  bool adaptiveValue = true;
  std::vector<sl::Ref<sl::Object>> controlsGlow;
  int controlsValue = 0;
  int controlsFinal_Values = 0;

  void awake() override;
  void onEnable() override;
  void update() override;

  void SettingsCheck();
  void ClickSoundChange();
  void GameMusicSoundChange();
  void SetGfxLeft();
  void SetGfxRight();
  void SetLeftRightButtonsOfGfx(int number, int min, int max);
  void SetControls(int _index);
  void SaveSettings();
  void CheckBeforeSavingSettings();
  void CancelSettings();
  void ToggleAdaptiveResolution();

  // "LOW", "MEDIUM", "HIGH" while browsing; "Low", "Medium", "High" after a
  // save; empty for any other value.
  static const char* upperName(int quality);
  static const char* mixedName(int quality);

 private:
  void browseGfx(int step);
  void showAdaptive();
  // Hides every highlight and, for a known mode, applies it and lights its
  // highlight; other values leave the vehicle controller's mode alone.
  void showControls(int mode);
  void setGfxText(const char* name);
};

}  // namespace game
