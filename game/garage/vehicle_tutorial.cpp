/*
 * Hides the notice at start when the stored PolicyTut flag is 1, the value PrivacyOk() puts there.
 */
#include "game/garage/vehicle_tutorial.h"

#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

void VehicleTutorial::start() {
  if (sl::prefs().getInt(keys::PolicyTut) == 1 && PrivacyPolicy) PrivacyPolicy->setActive(false);
}

void VehicleTutorial::PrivacyOk() { sl::prefs().setInt(keys::PolicyTut, 1); }

}  // namespace game
