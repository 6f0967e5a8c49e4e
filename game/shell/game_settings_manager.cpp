/*
 * Loads the stored settings when the panel is enabled, previews changes on the live game and
 * writes them on save. onEnable() fills the fields and SettingsCheck() pushes them to the widgets,
 * audio, quality level and vehicle controls. The handlers then act on the live state at once, and
 * SaveSettings() stores the working values before applying them again. For graphics, gfxValue
 * keeps the level read on opening, while tempValueofGraphics and graphicsFinal_Value follow the
 * browsing.
 */
#include "game/shell/game_settings_manager.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/progress/pref_keys.h"
#include "game/progress/stored_graphics.h"
#include "game/shell/set_language.h"

namespace game {
namespace {

constexpr int kMinGfx = 0, kMaxGfx = 2;

void setVolume(const sl::Ref<sl::AudioSource>& source, float volume) {
  if (source) source->setVolume(volume);
}

// A missing slider counts as 0, which is silence for the source it drives.
float valueOf(const sl::Ref<sl::Slider>& slider) { return slider ? slider->value() : 0.0f; }

}  // namespace

const char* GameSettingsManager::upperName(int quality) {
  switch (quality) {
    case 0: return "LOW";
    case 1: return "MEDIUM";
    case 2: return "HIGH";
    default: return "";
  }
}

const char* GameSettingsManager::mixedName(int quality) {
  switch (quality) {
    case 0: return "Low";
    case 1: return "Medium";
    case 2: return "High";
    default: return "";
  }
}

void GameSettingsManager::awake() {
  // The first panel keeps the slot; a second one removes itself and leaves the reference
  // untouched.
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void GameSettingsManager::onEnable() {
  if (instance.get() != this) return;  // a second panel on its way out
  sl::PrefStore& prefs = sl::prefs();
  const int firstRun = prefs.getInt(keys::FirstRunSet);
  // The defaults go into the store first, so the reads below pick them up like saved values.
  // SettingsCheck() then sets the flag to 1, which keeps later openings from overwriting the
  // player's choices.
  if (firstRun == 0) {
    prefs.setFloat(keys::ClickChange, 1.0f);
    prefs.setFloat(keys::MusicChange, 0.5f);
    prefs.setInt(keys::Controls, 1);
  }
  if (firstRun == 0 || firstRun == 1) {
    ClickSoundsValue = prefs.getFloat(keys::ClickChange);
    GameMusicValue = prefs.getFloat(keys::MusicChange);
  }
  const int graphics = storedGraphics("Settings");
  // All three start equal, so saving without browsing writes back the level that was loaded.
  gfxValue = tempValueofGraphics = graphicsFinal_Value = graphics;
  controlsValue = controlsFinal_Values = prefs.getInt(keys::Controls, 0);
  SettingsCheck();
}

// Refreshed every frame from the browsed level: at 0 the left button is disabled, at 2 the right
// one, at 1 neither.
void GameSettingsManager::update() { SetLeftRightButtonsOfGfx(tempValueofGraphics, kMinGfx, kMaxGfx); }

void GameSettingsManager::SettingsCheck() {
  if (GameMusicSlider) GameMusicSlider->setValue(GameMusicValue);
  if (ClickSlider) ClickSlider->setValue(ClickSoundsValue);
  setVolume(GameMusicAudioSource, GameMusicValue);
  setVolume(ClickSoundAudioSource, ClickSoundsValue);

  setGfxText(upperName(gfxValue));
  sl::quality::setLevel(gfxValue);
  // Read from the store again instead of kept from onEnable(), so CancelSettings() undoes a switch
  // that was not saved.
  adaptiveValue = sl::prefs().getInt(keys::AdaptiveResolution, 1) != 0;
  showAdaptive();

  showControls(controlsValue);
  sl::prefs().setInt(keys::FirstRunSet, 1);
}

// Only the audio source changes here. ClickSoundsValue keeps the loaded volume, which lets
// CancelSettings() restore both slider and source; the music handler works the same way.
void GameSettingsManager::ClickSoundChange() { setVolume(ClickSoundAudioSource, valueOf(ClickSlider)); }

void GameSettingsManager::GameMusicSoundChange() { setVolume(GameMusicAudioSource, valueOf(GameMusicSlider)); }

void GameSettingsManager::SetGfxLeft() { browseGfx(-1); }
void GameSettingsManager::SetGfxRight() { browseGfx(+1); }

void GameSettingsManager::browseGfx(int step) {
  // Browsing stops at the ends instead of wrapping: a step right from 2 stays at 2.
  tempValueofGraphics = std::clamp(tempValueofGraphics + step, kMinGfx, kMaxGfx);
  setGfxText(upperName(tempValueofGraphics));
  sl::quality::setLevel(tempValueofGraphics);
  graphicsFinal_Value = tempValueofGraphics;
  sl::log::info("Graphics " + std::to_string(tempValueofGraphics) + ", quality level " +
                std::to_string(sl::quality::level()));
}

void GameSettingsManager::SetLeftRightButtonsOfGfx(int number, int min, int max) {
  bool left = true, right = true;
  if (number <= min) {
    left = false;
  } else if (number >= max) {
    right = false;
  }
  if (leftGfxButton) leftGfxButton->setInteractable(left);
  if (rightGfxButton) rightGfxButton->setInteractable(right);
}

void GameSettingsManager::SetControls(int _index) {
  showControls(_index);
  controlsValue = controlsFinal_Values = _index;
}

void GameSettingsManager::SaveSettings() {
  sl::PrefStore& prefs = sl::prefs();
  prefs.setInt(keys::Graphics, graphicsFinal_Value);
  prefs.setInt(keys::Controls, controlsFinal_Values);
  prefs.setInt(keys::AdaptiveResolution, adaptiveValue ? 1 : 0);
  // The sliders themselves hold the chosen volumes; the two value fields still have the loaded
  // ones.
  prefs.setFloat(keys::ClickChange, valueOf(ClickSlider));
  prefs.setFloat(keys::MusicChange, valueOf(GameMusicSlider));
  CheckBeforeSavingSettings();
}

void GameSettingsManager::CheckBeforeSavingSettings() {
  setVolume(ClickSoundAudioSource, valueOf(ClickSlider));
  setVolume(GameMusicAudioSource, valueOf(GameMusicSlider));
  showControls(controlsValue);
  setGfxText(mixedName(graphicsFinal_Value));
  sl::quality::setLevel(graphicsFinal_Value);
  // The language choice is kept by its own component, so saving it has to be passed on.
  if (SetLanguage::setLanguageInstance) {
    SetLanguage::setLanguageInstance->SaveNewSelectedLanguage();
  } else {
    sl::log::warning("Settings saved without a language list; the language stays as it is");
  }
}

void GameSettingsManager::CancelSettings() { SettingsCheck(); }

void GameSettingsManager::ToggleAdaptiveResolution() {
  adaptiveValue = !adaptiveValue;
  showAdaptive();
}

// Shown and in effect at once, as the graphics level is; stored on save.
void GameSettingsManager::showAdaptive() {
  sl::quality::setAdaptiveResolution(adaptiveValue);
  if (adaptiveOn) adaptiveOn->setActive(adaptiveValue);
  if (adaptiveOff) adaptiveOff->setActive(!adaptiveValue);
}

void GameSettingsManager::showControls(int mode) {
  // Everything is switched off first, so at most one highlight is lit afterwards.
  for (auto& glow : controlsGlow) {
    if (glow) glow->setActive(false);
  }
  // The range check must come before the cast, which would otherwise hand the controller a mode
  // outside 0 to 2.
  if (mode < 0 || mode > 2) return;
  sl::VehicleController::setControlMode(static_cast<sl::ControlMode>(mode));
  if (mode < static_cast<int>(controlsGlow.size()) && controlsGlow[static_cast<size_t>(mode)]) {
    controlsGlow[static_cast<size_t>(mode)]->setActive(true);
  }
}

void GameSettingsManager::setGfxText(const char* name) {
  // An unknown level has an empty name; the label then keeps its previous text.
  if (gfxText && *name) gfxText->setText(name);
}

}  // namespace game
