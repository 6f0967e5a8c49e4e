/*
 * Applies the stored options when the level starts, then turns button calls into changes that
 * reach the engine, the widgets and the preference store together. The start pass repairs or fills
 * in stored values before using them, and shares its show helpers with the button handlers, which
 * add the write to the store. Sensitivity is the exception to one change per call: its buttons set
 * held flags, and the frame update steps the value while they are on. The same update polls the
 * cash balance and refreshes the graphics arrows, so neither needs a notification.
 */
#include <algorithm>
#include "game/gameplay/pause_settings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/rate_us.h"
#include "game/progress/pref_keys.h"
#include "game/progress/stored_graphics.h"

namespace game {
namespace {

using sl::VehicleController;

void show(const sl::Ref<sl::Object>& o, bool on) {
  if (o) o->setActive(on);
}

void showFirstChild(const sl::Ref<sl::Object>& o, bool on) {
  if (o && o->childCount() > 0) o->child(0)->setActive(on);
}

void setInteractable(const sl::Ref<sl::Button>& b, bool on) {
  if (b) b->setInteractable(on);
}

// A list shorter than expected gives null for the missing control instead of reading past its end.
sl::Button* at(const std::vector<sl::Ref<sl::Button>>& buttons, size_t i) {
  return i < buttons.size() ? buttons[i].get() : nullptr;
}

}  // namespace

const char* PauseSettings::gfxName(int quality) {
  switch (quality) {
    case 0: return "LOW";
    case 1: return "MEDIUM";
    case 2: return "HIGH";
    // Empty rather than null, because callers read the first character to decide whether there is
    // a name to show.
    default: return "";
  }
}

// The first live instance wins: a later one destroys its whole object, not just this component.
void PauseSettings::awake() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void PauseSettings::onDestroy() {
  // The check matters for a rejected duplicate, whose destruction must not clear the reference to
  // the instance in use.
  if (instance.get() == this) instance = nullptr;
}

void PauseSettings::start() { TotalCheckSettings(); }

void PauseSettings::update() {
  if (isLeft) SteerSensitivityLeftButton();
  if (isRight) SteerSensitivityRightButton();
  const std::string cash = std::to_string(sl::prefs().getInt(keys::Earning));
  // Polled from the store, so a balance changed elsewhere appears at the next update; a label
  // already showing it is left alone.
  for (const auto& label : {GamePlayCashText, shopearn, FaileEarntext}) {
    if (label && label->text() != cash) label->setText(cash);
  }
  SetLeftRightButtonsOfGfx(tempValueofGraphics, kMinGfx, kMaxGfx);
}

// The order matters: first-run defaults go in before the sensitivity check, which reads the
// controller's value, and the later steps read what the earlier ones stored. The first-run mark is
// written last.
void PauseSettings::TotalCheckSettings() {
  sl::PrefStore& prefs = sl::prefs();
  // 1. First-run defaults, for a player who reaches a level before any
  // settings screen: the steering wheel, the left-hand layout, sensitivity 1.
  if (prefs.getInt(keys::FirstRunSet) == 0) {
    prefs.setInt(keys::Controls, 1);
    // Gives 0.2 * 5 = 1 on the controller only; step 2 copies it to the store if no sensitivity is
    // there yet.
    VehicleController::setTiltSensitivity(0.2f * kMaxSensitivity);
    prefs.setInt(keys::ControlDirection, 0);
  }
  // 2. No sensitivity stored yet: the controller's own. A stored value no
  // screen could have written is replaced by the controller's default.
  const float stored = prefs.getFloat(keys::SteerSens);
  // Zero counts as not stored. The other branch catches NaN, infinity, negatives and anything
  // above 5 before they can reach the bar or the controller.
  if (stored == 0.0f) {
    prefs.setFloat(keys::SteerSens, VehicleController::tiltSensitivity());
  } else if (!std::isfinite(stored) || stored < 0.0f || stored > kMaxSensitivity) {
    sl::log::warning("PauseSettings: stored SteerSens " + std::to_string(stored) +
                     " is out of range; using the default " +
                     std::to_string(VehicleController::kDefaultTiltSensitivity));
    prefs.setFloat(keys::SteerSens, VehicleController::kDefaultTiltSensitivity);
  }
  // 3, 4. Graphics and control mode.
  const int graphics = storedGraphics("PauseSettings");
  gfxValue = tempValueofGraphics = graphicsFinal_Value = graphics;
  // The garage's settings choose it; a level started on its own still honours it.
  sl::quality::setAdaptiveResolution(prefs.getInt(keys::AdaptiveResolution, 1) != 0);
  controlsValue = controlsFinal_Values = prefs.getInt(keys::Controls, 0);
  showControls(controlsValue);
  // 5. Music.
  const int sound = prefs.getInt(keys::SoundGame);
  // The stored flag is inverted: 0 means music on, 1 means off. Any other value leaves the objects
  // as the scene set them.
  if (sound == 0) showMusic(true);
  else if (sound == 1) showMusic(false);
  // 6. Graphics name and quality level.
  if (gfxText && *gfxName(gfxValue)) gfxText->setText(gfxName(gfxValue));
  sl::quality::setLevel(gfxValue);
  // 7. Sensitivity.
  logSensitivity();
  // Read again because step 2 may have just written it. A sensitivity of 2.5 fills half the bar,
  // 2.5 / 5 = 0.5.
  const float sens = prefs.getFloat(keys::SteerSens);
  VehicleController::setTiltSensitivity(sens);
  if (SteeringFill) SteeringFill->setFillAmount(sens / kMaxSensitivity);
  if (fill() < 1.0f) setInteractable(SteerRight, true);
  if (fill() > 0.4f) setInteractable(SteerLeft, true);
  // 8. Layout.
  const int side = prefs.getInt(keys::ControlDirection);
  if (side == 0) showLeftLayout();
  else if (side == 1) showRightLayout();
  // 9.
  prefs.setInt(keys::FirstRunSet, 1);
}

void PauseSettings::showControls(int mode) {
  for (const auto& mark : controlsButtons) show(mark, false);
  // The marks are already hidden here, so an unknown mode ends with none shown and the
  // controller's mode unchanged.
  if (mode < 0 || mode > 2) return;
  VehicleController::setControlMode(static_cast<sl::ControlMode>(mode));
  if (mode < static_cast<int>(controlsButtons.size())) show(controlsButtons[static_cast<size_t>(mode)], true);
}

void PauseSettings::SetControls(int _index) {
  showControls(_index);
  controlsValue = controlsFinal_Values = _index;
  sl::prefs().setInt(keys::Controls, _index);
}

// Sets both sides' widgets, not just the left's, so it works from whichever layout was showing. It
// doesn't write the store, which lets the start pass use it too; the touch controls are redirected
// at the end.
void PauseSettings::showLeftLayout() {
  showFirstChild(LeftHandButton, true);
  showFirstChild(RightHandButton, false);
  show(LeftHandOn, true);
  show(LeftHandOff, false);
  show(RightHandOff, true);
  show(RightHandOn, false);
  show(LeftSidePanel, true);
  show(RightSidePanel, false);
  SetLeftButtons();
}

void PauseSettings::showRightLayout() {
  showFirstChild(RightHandButton, true);
  showFirstChild(LeftHandButton, false);
  show(RightHandOn, true);
  show(RightHandOff, false);
  show(LeftHandOff, true);
  show(LeftHandOn, false);
  show(RightSidePanel, true);
  show(LeftSidePanel, false);
  SetRightButtons();
}

void PauseSettings::LeftSideSelect() {
  showLeftLayout();
  sl::prefs().setInt(keys::ControlDirection, 0);
}

void PauseSettings::RightSideSelect() {
  showRightLayout();
  sl::prefs().setInt(keys::ControlDirection, 1);
}

void PauseSettings::SetLeftButtons() { pointControls(LeftSideButtons, leftSteering); }
void PauseSettings::SetRightButtons() { pointControls(RightSideButtons, RightSteering); }

// List positions carry the meaning: 0 gas, 1 brake, 2 steer left, 3 steer right. All five targets
// are replaced together, so no control of the previous layout stays connected.
void PauseSettings::pointControls(const std::vector<sl::Ref<sl::Button>>& buttons,
                                  const sl::Ref<sl::SteeringWheel>& wheel) {
  sl::TouchControls* touch = MobileButtons.get();
  if (!touch) return;
  touch->gas = at(buttons, 0);
  touch->brake = at(buttons, 1);
  touch->steerLeft = at(buttons, 2);
  touch->steerRight = at(buttons, 3);
  touch->steeringWheel = wheel.get();
}

// Press and release only flip a flag; the stepping happens in update, once per frame while it is
// set.
void PauseSettings::SteerLeftDown() { isLeft = true; }
void PauseSettings::SteerLeftUp() { isLeft = false; }
void PauseSettings::SteerRightDown() { isRight = true; }
void PauseSettings::SteerRightUp() { isRight = false; }

// Without a bar this reads 0, and the two step methods then change nothing but still log.
float PauseSettings::fill() const { return SteeringFill ? SteeringFill->fillAmount() : 0.0f; }

void PauseSettings::logSensitivity() const {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, sl::prefs().getFloat(keys::SteerSens));
  sl::log::info("steer sense" + std::string(buf, r.ptr));
}

void PauseSettings::SteerSensitivityLeftButton() {
  if (SteeringFill && fill() > 0.2f) {
    // The bar itself holds the current value, and it is read back after the step so the controller
    // and the store match what it shows. From 0.5, one frame gives 0.497, stored as 0.497 * 5 =
    // 2.485.
    SteeringFill->setFillAmount(fill() - kSensitivityStep);
    steerValue = fill();
    if (fill() <= 0.3f) setInteractable(SteerLeft, false);
    setInteractable(SteerRight, true);
    VehicleController::setTiltSensitivity(steerValue * kMaxSensitivity);
    sl::prefs().setFloat(keys::SteerSens, steerValue * kMaxSensitivity);
  }
  logSensitivity();
}

void PauseSettings::SteerSensitivityRightButton() {
  if (SteeringFill && fill() < 1.0f) {
    SteeringFill->setFillAmount(fill() + kSensitivityStep);
    steerValue = fill();
    if (fill() == 1.0f) setInteractable(SteerRight, false);
    setInteractable(SteerLeft, true);
    VehicleController::setTiltSensitivity(steerValue * kMaxSensitivity);
    sl::prefs().setFloat(keys::SteerSens, steerValue * kMaxSensitivity);
  }
  logSensitivity();
}

void PauseSettings::SetGfxLeft() { browseGfx(-1); }
void PauseSettings::SetGfxRight() { browseGfx(+1); }

void PauseSettings::browseGfx(int step) {
  // Clamping makes a press at either end harmless: from 2, a step of +1 stays at 2 and is simply
  // applied and stored again.
  tempValueofGraphics = std::clamp(tempValueofGraphics + step, kMinGfx, kMaxGfx);
  if (gfxText && *gfxName(tempValueofGraphics)) gfxText->setText(gfxName(tempValueofGraphics));
  sl::quality::setLevel(tempValueofGraphics);
  graphicsFinal_Value = tempValueofGraphics;
  sl::prefs().setInt(keys::Graphics, tempValueofGraphics);
}

// Called every frame from update, so the arrows follow the browsed level: at 0 the left one is
// off, at 1 both are on, at 2 the right one is off.
void PauseSettings::SetLeftRightButtonsOfGfx(int number, int min, int max) {
  bool left = true, right = true;
  if (number == min) {
    left = false;
  } else if (number == max) {
    right = false;
  }
  setInteractable(leftGfxButton, left);
  setInteractable(rightGfxButton, right);
}

// What the switch shows, what plays and what is stored always agree, so the
// next start comes up in the state the player left it in.
void PauseSettings::showMusic(bool on) {
  show(GameMusicSource, on);
  show(SoundOn, on);
  show(SoundOff, !on);
}

void PauseSettings::SoundMakeOff() {
  sl::prefs().setInt(keys::SoundGame, 1);
  showMusic(false);
}

void PauseSettings::SoundMakeOn() {
  sl::prefs().setInt(keys::SoundGame, 0);
  showMusic(true);
}

void PauseSettings::WatchVideoFuncShow() {
  if (!WatchVideo) return;
  // Shown first, so the punch animation plays on a visible panel; it scales the first child in x
  // and y only.
  WatchVideo->setActive(true);
  if (WatchVideo->childCount() > 0) {
    sl::Tweens::of(engine()).punchScale(*WatchVideo->child(0), glm::vec3(1.5f, 1.5f, 0.0f), 1.0f);
  }
}

void PauseSettings::WatchVideoFunc() { show(WatchVideo, false); }

void PauseSettings::FreeCashAd() {
  if (engine().platform().reachable()) {
    // Both flags are stored before the ad is requested, so they are already in place when the
    // loader runs. The offer closes whether or not the network is reachable.
    sl::prefs().setInt(keys::GamePlayReward, 0);
    sl::prefs().setInt(keys::Earn1000, 1);
    WatchVideoFunc();
    if (AdsLoader::instance) AdsLoader::instance->FreeCash();
  } else {
    engine().platform().showToast("No Internet");
    WatchVideoFunc();
  }
}

// Requests the same ad as FreeCashAd but leaves GamePlayReward and the offer panel untouched.
void PauseSettings::FreeCashAdComplete() {
  if (!engine().platform().reachable()) {
    engine().platform().showToast("No Internet");
    return;
  }
  sl::prefs().setInt(keys::Earn1000, 1);
  if (AdsLoader::instance) AdsLoader::instance->FreeCash();
}

void PauseSettings::RateUsDialoge() {
  if (RateUs::instance) RateUs::instance->OpenRateUs();
}

void PauseSettings::MoreApp() { engine().platform().openUrl(developerPageUrl); }

void PauseSettings::PrivacyPolicyOpen() { show(PrivacyPolicy, true); }

void PauseSettings::VisitWeb() {
  engine().platform().openUrl(privacyPolicyUrl);
  // Opening the page records the same flag as accepting, but leaves the panel open.
  sl::prefs().setInt(keys::Privacy, 1);
}

void PauseSettings::AcceptFunc() {
  show(PrivacyPolicy, false);
  sl::prefs().setInt(keys::Privacy, 1);
}

// The game service's screens are opened from the garage only.
void PauseSettings::ShowLeaderBoard() {}
void PauseSettings::ShowAchievement() {}

}  // namespace game
