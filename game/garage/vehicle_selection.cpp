/*
 * Runs the garage screen: browsing vehicles, buying or selecting them, and opening the dialogs.
 * carindex names the vehicle on display, and the arrow, buy and select handlers work from it; a
 * step hides the old model, moves the index, then refreshes the bars, price and buttons.
 * Ownership, cash and the chosen vehicle live in the preference store and are read again when
 * needed, so no member holds a copy that could go stale.
 */
#include "game/garage/vehicle_selection.h"

#include <limits>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/garage/car_texture_change.h"
#include "game/gameplay/rate_us.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"

namespace game {
namespace {

// Divides a rating by 100 to get a bar's fill, so 75 gives 0.75. A vehicle without an entry gets
// an empty bar instead of a read past the end of the list.
float statFill(const std::vector<int>& values, int i) {
  if (i < 0 || static_cast<size_t>(i) >= values.size()) return 0.0f;
  return static_cast<float>(values[static_cast<size_t>(i)]) / 100.0f;
}

}  // namespace

bool VehicleSelection::owned(int i) {
  const int v = sl::prefs().getInt(keys::Car(i));
  if (v != 0 && v != 1) {
    sl::log::warning("VehicleSelection: stored \"" + keys::Car(i) + "\" is " + std::to_string(v) +
                     "; the vehicle counts as not owned");
  }
  return v == 1;
}

int VehicleSelection::price(int i) const {
  if (i >= 0 && static_cast<size_t>(i) < Price.size()) return Price[static_cast<size_t>(i)];
  sl::log::error("VehicleSelection: vehicle " + std::to_string(i) + " has no price; it cannot be bought");
  // The largest int serves as the price, so the cash comparisons in SelectBtn, BuyBtn and
  // UnlockYes fail for any smaller balance.
  return std::numeric_limits<int>::max();
}

void VehicleSelection::show(const sl::Ref<sl::Object>& o, bool on) {
  if (o) o->setActive(on);
}

void VehicleSelection::showCar(int i, bool on) {
  if (valid(i)) show(Cars[static_cast<size_t>(i)], on);
}

void VehicleSelection::showButtonsFor(int i) {
  const bool mine = owned(i);
  show(Buybtn, !mine);
  show(selectbtn, mine);
}

// Refreshes the price text and lock image as well as the two buttons; showButtonsFor handles the
// buttons alone. Both take the vehicle as an argument, so call them after the index has moved.
void VehicleSelection::showState(int i) {
  const bool mine = owned(i);
  if (PriceText) PriceText->setText(mine ? "OWNED" : std::to_string(price(i)));
  show(LockImage, !mine);
  show(Buybtn, !mine);
  show(selectbtn, mine);
}

// Sets the fills directly for the first display; later changes of vehicle go through tweenBars,
// which animates to the same values.
void VehicleSelection::setBars(int i) {
  if (Speed) Speed->setFillAmount(statFill(SpeedValue, i));
  if (Acceleration) Acceleration->setFillAmount(statFill(AccelerationValue, i));
  if (Handle) Handle->setFillAmount(statFill(HandleValue, i));
  if (Grip) Grip->setFillAmount(statFill(GripValue, i));
}

void VehicleSelection::tweenBars() {
  sl::Tweens& tw = sl::Tweens::of(engine());
  auto bar = [&](const sl::Ref<sl::Image>& img, const std::vector<int>& values) {
    // The target is read through carindex, so callers must move the index before they call this.
    if (img) tw.fill(img->object(), statFill(values, carindex), 1.0f);
  };
  bar(Speed, SpeedValue);
  bar(Acceleration, AccelerationValue);
  bar(Handle, HandleValue);
  bar(Grip, GripValue);
}

void VehicleSelection::punch(const sl::Ref<sl::Object>& dialog, float amount, float seconds) {
  // The animation runs on the dialog's first child, so a dialog without children is skipped.
  if (!dialog || dialog->childCount() == 0) return;
  sl::Tweens::of(engine()).punchScale(*dialog->child(0), {amount, amount, 0.0f}, seconds).realTime();
}

void VehicleSelection::applyFirstRun() {
  sl::PrefStore& store = sl::prefs();
  // Reads the volumes back from the store, which is why the first-run branch writes its defaults
  // before calling it.
  auto volumes = [&] {
    if (ClickSound) ClickSound->setVolume(store.getFloat(keys::ClickChange));
    if (GameMusic) GameMusic->setVolume(store.getFloat(keys::MusicChange));
  };
  const int firstRun = store.getInt(keys::FirstRunSet);
  // 0 means the defaults have not been laid down yet. start() stores 1 right after this function
  // returns, so later starts take the branch that restores the player's settings.
  if (firstRun == 0) {
    store.setFloat(keys::ClickChange, 1.0f);
    store.setFloat(keys::MusicChange, 0.5f);
    volumes();
    sl::VehicleController::setControlMode(sl::ControlMode::TouchButtons);
    sl::quality::setLevel(0);
  } else if (firstRun == 1) {
    volumes();
    switch (store.getInt(keys::Controls)) {
      case 0: sl::VehicleController::setControlMode(sl::ControlMode::TouchButtons); break;
      case 1: sl::VehicleController::setControlMode(sl::ControlMode::SteeringWheel); break;
      case 2: sl::VehicleController::setControlMode(sl::ControlMode::Tilt); break;
      default:
        sl::log::warning("VehicleSelection: stored \"Controls\" " + std::to_string(store.getInt(keys::Controls)) +
                         " is no control mode; the mode stays as it is");
    }
  } else {
    sl::log::warning("VehicleSelection: stored \"FirstRunSet\" is " + std::to_string(firstRun) +
                     "; the sound and control settings are left alone");
  }
}

void VehicleSelection::start() {
  // A second controller removes its own object and leaves before it touches the store, the clock
  // or the sound, so the first one stays in charge.
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;

  sl::Audio::setGlobalVolume(1.0f);
  engine().clock().setTimeScale(1.0f);
  engine().platform().setScreenSleepAllowed(false);
  if (AdsLoader::instance) AdsLoader::instance->OpenGarageEventLog();

  // Must run before FirstRunSet is written below: with a 1 already stored, the default volumes
  // would never be set.
  applyFirstRun();
  sl::PrefStore& store = sl::prefs();
  store.setInt(keys::FirstRunSet, 1);
  // Granted at each start, so there is at least one vehicle to select. Back() relies on it when it
  // returns to vehicle 0.
  store.setInt(keys::Car(0), 1);

  // Checked before the first use of carindex below, since the price and the bars are looked up by
  // it.
  if (!valid(carindex)) {
    sl::log::warning("VehicleSelection: start vehicle " + std::to_string(carindex) + " is not in the list; showing 0");
    carindex = 0;
  }
  show(selectbtn, true);
  if (PriceText) PriceText->setText(owned(carindex) ? "OWNED" : std::to_string(price(carindex)));
  setBars(carindex);
}

void VehicleSelection::update() {
  // Polled from the store, so cash changed by any other code shows up without a notification.
  if (EarningText) EarningText->setText(std::to_string(sl::prefs().getInt(keys::Earning)));
}

void VehicleSelection::RightBtnFun() {
  // Hidden up front; when a step follows, showState turns it on again if the new vehicle is not
  // owned.
  show(LockImage, false);
  const int last = count() - 1;
  if (carindex < last) {
    // The old model is hidden while carindex still points at it; the bars, price and new model all
    // need the moved index.
    showCar(carindex, false);
    ++carindex;
    tweenBars();
    showState(carindex);
    showCar(carindex, true);
    show(LeftBtn, true);
  }
  // Tested after the step, so the arrow goes as soon as the end is reached: with five vehicles,
  // moving from 3 to 4 meets 4 >= 4.
  if (carindex >= last) {
    show(RightBtn, false);
    show(LeftBtn, true);
  }
  showButtonsFor(carindex);
}

void VehicleSelection::LeftBtnFun() {
  show(LockImage, false);
  if (carindex >= 1) {
    showCar(carindex, false);
    --carindex;
    tweenBars();
    showState(carindex);
    showCar(carindex, true);
    show(RightBtn, true);
    // Reaching vehicle 0 hides the left arrow in the same press; the branch below covers a press
    // that arrives when already there.
    if (carindex == 0) show(LeftBtn, false);
  } else {
    show(LeftBtn, false);
    show(RightBtn, true);
  }
  showButtonsFor(carindex);
}

void VehicleSelection::CarSelectIndex(int index) {
  if (!valid(index)) {
    sl::log::warning("VehicleSelection: there is no vehicle " + std::to_string(index));
    return;
  }
  carindex = index;
  // carindex already holds the new vehicle, so the old one is no longer known here and the whole
  // list is hidden before one is shown.
  for (int i = 0; i < count(); ++i) showCar(i, false);
  showCar(index, true);
  tweenBars();
  if (index == 4) {
    show(RightBtn, false);
    show(LeftBtn, true);
  } else {
    show(RightBtn, true);
    show(LeftBtn, index != 0);
  }
  showState(index);
}

void VehicleSelection::SelectBtn() {
  if (owned(carindex)) {
    // An active loading screen marks a load under way, so a second press starts neither another
    // load nor another ad.
    if (Loading && Loading->activeSelf()) {
      sl::log::info("VehicleSelection: the level list is already loading");
      return;
    }
    show(Loading, true);
    if (AdsLoader::instance) AdsLoader::instance->ShowAdmob_Onnly();
    if (LoadingManager::instance) {
      LoadingManager::instance->LoadLevel("LevelSelection");
    } else {
      sl::log::error("VehicleSelection: no scene loader in the garage");
    }
    sl::prefs().setInt(keys::Vehicle, carindex);
    return;
  }
  // An unowned vehicle leads to a dialog, and exact cash is enough: at a price of 5000, a balance
  // of 5000 opens the unlock dialog and 4999 the insufficient-cash one.
  const bool covers = sl::prefs().getInt(keys::Earning) >= price(carindex);
  const sl::Ref<sl::Object>& dialog = covers ? UnLockDialoge : InsufficientCashDialoge;
  show(dialog, true);
  punch(dialog, 1.3f, sl::Tweens::kDefaultPunchSeconds);
}

void VehicleSelection::BuyBtn() {
  if (sl::prefs().getInt(keys::Earning) >= price(carindex)) {
    // Opens the confirmation and nothing more; cash and ownership change in UnlockYes.
    show(UnLockDialoge, true);
    punch(UnLockDialoge, 1.3f, sl::Tweens::kDefaultPunchSeconds);
  }
}

void VehicleSelection::UnlockYes() {
  sl::PrefStore& store = sl::prefs();
  // The dialog opens only when the cash covers the price; a confirmation
  // that arrives some other way must neither charge twice nor go below 0.
  if (owned(carindex)) {
    sl::log::warning("VehicleSelection: vehicle " + std::to_string(carindex) + " is owned already; nothing charged");
    show(UnLockDialoge, false);
    showState(carindex);
    return;
  }
  // One reading of the balance serves both the check and the charge: 8000 cash at a price of 5000
  // leaves 3000.
  const int cash = store.getInt(keys::Earning);
  if (cash < price(carindex)) {
    sl::log::warning("VehicleSelection: " + std::to_string(cash) + " cash does not cover " +
                     std::to_string(price(carindex)) + "; nothing bought");
    show(UnLockDialoge, false);
    return;
  }
  show(LockImage, false);
  // Both store writes come after the two refusals above, so a refused purchase changes neither
  // ownership nor cash.
  store.setInt(keys::Car(carindex), 1);
  show(UnLockDialoge, false);
  store.setInt(keys::Earning, cash - price(carindex));
  if (PriceText) PriceText->setText("OWNED");
  show(Buybtn, false);
  show(selectbtn, true);
}

void VehicleSelection::UnlockNO() { show(UnLockDialoge, false); }

void VehicleSelection::InsufficientCashOk() { show(InsufficientCashDialoge, false); }

void VehicleSelection::Back() {
  // Has to come before the index is reset, or the model being left would stay visible next to
  // vehicle 0.
  showCar(carindex, false);
  carindex = 0;
  tweenBars();
  showCar(0, true);
  // Select is shown without asking owned(), because start() has stored vehicle 0 as owned.
  show(selectbtn, true);
  show(Buybtn, false);
  show(LeftBtn, false);
  show(RightBtn, true);
  show(LockImage, false);
}

void VehicleSelection::ExitFunc() {
  show(ExitDialoge, true);
  punch(ExitDialoge, 1.5f, 1.0f);
}

void VehicleSelection::ExitYes() {
  if (AdsLoader::instance) AdsLoader::instance->GameQuitLogEvent();
  engine().platform().quit();
}

void VehicleSelection::ExitNo() { show(ExitDialoge, false); }

void VehicleSelection::SettingFunc() { show(SettingDialoge, true); }

void VehicleSelection::SettingFuncBack() { show(SettingDialoge, false); }

void VehicleSelection::WatchVideoFuncShow() {
  show(WatchVideo, true);
  punch(WatchVideo, 1.5f, 1.0f);
}

void VehicleSelection::WatchVideoFunc() { show(WatchVideo, false); }

void VehicleSelection::FreeCashAd() {
  if (engine().platform().reachable()) {
    // Both keys are cleared before the ad is requested. DoubleReward requests the same ad and
    // leaves them as they are, so merging the two handlers would change what is stored when the ad
    // begins.
    sl::prefs().setInt(keys::Earn1000, 0);
    sl::prefs().setInt(keys::GamePlayReward, 0);
    show(WatchVideo, false);
    if (AdsLoader::instance) AdsLoader::instance->FreeCash();
  } else {
    engine().platform().showToast("No Internet");
    show(WatchVideo, false);
  }
}

void VehicleSelection::DoubleReward() {
  if (engine().platform().reachable()) {
    if (AdsLoader::instance) AdsLoader::instance->FreeCash();
  } else {
    engine().platform().showToast("No Internet");
  }
}

void VehicleSelection::PrivacyPolicyOpen() { show(PrivacyPolicy, true); }

void VehicleSelection::AcceptFunc() { show(PrivacyPolicy, false); }

void VehicleSelection::VisitWeb() { engine().platform().openUrl(privacyPolicyUrl); }

void VehicleSelection::MoreApp() { engine().platform().openUrl(developerPageUrl); }

void VehicleSelection::RateUsDialoge() {
  if (RateUs::instance) {
    RateUs::instance->OpenRateUs();
  } else {
    sl::log::warning("VehicleSelection: no rate-us dialog in the garage");
  }
}

void VehicleSelection::Claim() {
  show(Particles, true);
  // The balance is set to the bonus, not raised by it.
  sl::prefs().setInt(keys::Earning, kFirstTimeBonus);
  sl::prefs().setInt(keys::FirstAttempt, 1);
  startSequence(waitForLoad());
}

sl::Seq VehicleSelection::waitForLoad() {
  // Control returns to Claim at this wait, so its store writes do not depend on the delay; the
  // particles go off and the language panel appears four real seconds later.
  co_await sl::waitRealSeconds(4.0);
  show(Particles, false);
  show(LanguageSelection, true);
}

void VehicleSelection::AfterLanguageselect() { show(LanguageSelection, false); }

void VehicleSelection::ShowLeaderBoard() {}

void VehicleSelection::ShowAchievement() {}

void VehicleSelection::PaintToCar(int index) {
  if (!valid(carindex) || !Cars[static_cast<size_t>(carindex)]) return;
  // The texture list and the material both come from the model's own CarTextureChange, so an index
  // is judged against what this vehicle offers.
  CarTextureChange* paint = Cars[static_cast<size_t>(carindex)]->getInChildren<CarTextureChange>(true);
  if (!paint) {
    sl::log::warning("VehicleSelection: vehicle " + std::to_string(carindex) + " takes no body texture");
    return;
  }
  // A bad index is refused here, not replaced by 0 as a stored one is, so it neither repaints the
  // vehicle nor overwrites the remembered choice.
  if (index < 0 || static_cast<size_t>(index) >= paint->CarTexture.size()) {
    sl::log::warning("VehicleSelection: vehicle " + std::to_string(carindex) + " has no texture " +
                     std::to_string(index));
    return;
  }
  if (paint->Mat) paint->Mat->setTexture(paint->CarTexture[static_cast<size_t>(index)]);
  // CarTextureChange::start and applyStoredPaint read this same key, which is how the choice
  // reaches the next garage visit and the vehicles painted from the store.
  sl::prefs().setInt(keys::PaintCarTexture(carindex), index);
}

}  // namespace game
