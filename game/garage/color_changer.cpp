/*
 * Runs a colour picker over a list of vehicles, with owned colours and the chosen colour kept in
 * the preference store under per-vehicle keys. A pick recolours the vehicle's material at once,
 * but is stored as the choice only when that colour is owned; buying marks it owned. Moving to
 * another vehicle first drops an unowned preview, then switches models and refreshes the badges.
 * carindex and ColorIndex carry the current vehicle and the last pick from one button call to the
 * next.
 */
#include "game/garage/color_changer.h"

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

bool ColorChanger::owned(int vehicle, int color) const {
  return sl::prefs().getInt(keys::CarColor(vehicle, color)) == 1;
}

int ColorChanger::validColor(int stored, int vehicle) const {
  if (stored >= 0 && static_cast<size_t>(stored) < Colors.size()) return stored;
  sl::log::warning("ColorChanger: stored colour " + std::to_string(stored) + " of vehicle " + std::to_string(vehicle) +
                   " is not one of the " + std::to_string(Colors.size()) + " colours; using colour 0");
  return 0;
}

void ColorChanger::apply(int vehicle, int color) {
  if (vehicle < 0 || static_cast<size_t>(vehicle) >= Cars.size() || Colors.empty()) return;
  // The early return above rules out an empty list, so whatever index this gives, 0 included, lies
  // inside Colors.
  const int j = validColor(color, vehicle);
  if (CarMaterial* car = Cars[static_cast<size_t>(vehicle)].get(); car && car->CarMat) {
    // Colour 0 is each vehicle's own colour where the scene gives one.
    const bool factory = j == 0 && static_cast<size_t>(vehicle) < FactoryColors.size();
    // FactoryColors may be shorter than Cars: with 3 entries, vehicle 4 at colour 0 gets
    // Colors[0].
    car->CarMat->setColor(factory ? FactoryColors[static_cast<size_t>(vehicle)] : Colors[static_cast<size_t>(j)]);
  }
}

void ColorChanger::showCar(int vehicle, bool on) {
  if (vehicle < 0 || static_cast<size_t>(vehicle) >= Cars.size()) return;
  if (CarMaterial* car = Cars[static_cast<size_t>(vehicle)].get()) car->object().setActive(on);
}

void ColorChanger::setBadge(int color, bool on) {
  if (color < 0 || static_cast<size_t>(color) >= ColorButtons.size()) return;
  sl::Object* button = ColorButtons[static_cast<size_t>(color)].get();
  if (button && button->childCount() > 0) button->child(0)->setActive(on);
}

void ColorChanger::start() {
  sl::PrefStore& store = sl::prefs();
  store.setInt(keys::Car(0), 1);
  if (carindex < 0 || static_cast<size_t>(carindex) >= Cars.size()) {
    sl::log::warning("ColorChanger: start vehicle " + std::to_string(carindex) + " is not in the list; showing 0");
    carindex = 0;
  }
  showCar(carindex, true);
  for (size_t i = 0; i < Cars.size(); ++i) {
    const int v = static_cast<int>(i);
    // Vehicles that lack colour 0 are granted it and painted with it; once the flag is 1, later
    // starts pass them by.
    if (store.getInt(keys::CarColor(v, 0)) != 1) {
      store.setInt(keys::CarColor(v, 0), 1);
      apply(v, 0);
    }
  }
  // Has to follow the loop, which may just have painted the shown vehicle with colour 0; this puts
  // its stored colour back.
  CancelApplyColor();
  for (size_t j = 0; j < ColorButtons.size(); ++j) {
    if (owned(carindex, static_cast<int>(j))) setBadge(static_cast<int>(j), false);
  }
}

void ColorChanger::CancelApplyColor() { apply(carindex, sl::prefs().getInt(keys::CarColorIndex(carindex))); }

void ColorChanger::ColorPanelOff() { CancelApplyColor(); }

void ColorChanger::ChangeCarColor(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Colors.size()) {
    sl::log::warning("ColorChanger: there is no colour " + std::to_string(index));
    return;
  }
  // Remembered even when the colour is not owned, because BuyColor and the arrow buttons act on
  // this last pick.
  ColorIndex = index;
  apply(carindex, index);
  if (owned(carindex, index)) {
    sl::prefs().setInt(keys::CarColorIndex(carindex), index);
    if (BuyColorBtn) BuyColorBtn->setActive(false);
  } else if (BuyColorBtn) {
    BuyColorBtn->setActive(true);
  }
}

void ColorChanger::BuyColor() {
  if (ColorIndex < 0 || static_cast<size_t>(ColorIndex) >= Colors.size()) {
    sl::log::warning("ColorChanger: no colour to buy");
    return;
  }
  sl::prefs().setInt(keys::CarColor(carindex, ColorIndex), 1);
  setBadge(ColorIndex, false);
  if (BuyColorBtn) BuyColorBtn->setActive(false);
}

void ColorChanger::CheckUnlockedColor() {
  if (BuyColorBtn) BuyColorBtn->setActive(false);
  sl::prefs().setInt(keys::CarColor(carindex, 0), 1);
  for (size_t j = 0; j < ColorButtons.size(); ++j) {
    const int c = static_cast<int>(j);
    setBadge(c, !owned(carindex, c));
  }
}

void ColorChanger::RightBtnFun() {
  // Done while carindex still names the vehicle being left; after the step it would repaint the
  // next one and leave the preview on this one.
  if (!owned(carindex, ColorIndex)) CancelApplyColor();
  const int last = static_cast<int>(Cars.size()) - 1;
  if (carindex < last) {
    showCar(carindex, false);
    ++carindex;
    showCar(carindex, true);
    if (LeftBtn) LeftBtn->setActive(true);
  }
  // Tested after the step, so reaching the end hides the arrow at once: with 3 vehicles, going
  // from 1 to 2 meets 2 >= 2.
  if (carindex >= last) {
    if (RightBtn) RightBtn->setActive(false);
    if (LeftBtn) LeftBtn->setActive(true);
  }
  CheckUnlockedColor();
}

void ColorChanger::LeftBtnFun() {
  if (!owned(carindex, ColorIndex)) CancelApplyColor();
  if (carindex > 0) {
    showCar(carindex, false);
    --carindex;
    showCar(carindex, true);
    if (RightBtn) RightBtn->setActive(true);
  }
  if (carindex <= 0) {
    if (LeftBtn) LeftBtn->setActive(false);
    if (RightBtn) RightBtn->setActive(true);
  }
  CheckUnlockedColor();
}

}  // namespace game
