/*
 * Keeps the player's language choice in two stored values: whether one was made, and its index in
 * Languages. ChangeLanguage only moves the pending choice and its tick; SaveNewSelectedLanguage
 * applies it and writes both values.
 */
#include "game/shell/set_language.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

// The bad value is only replaced in the result, not in the store: with 5 languages, a stored 7
// gives 0 on every call.
int SetLanguage::storedLanguage() const {
  const int stored = sl::prefs().getInt(keys::SelectedLanguage, 0);
  if (stored < 0 || stored >= static_cast<int>(Languages.size())) {
    sl::log::error("SelectedLanguage " + std::to_string(stored) + " is not in the language list; using 0");
    return 0;
  }
  return stored;
}

void SetLanguage::awake() {
  // With several lists alive, the last one to wake is the one found here.
  setLanguageInstance = this;
  if (sl::prefs().getInt(keys::IsLanguageSelected, 0) == 1) {
    const int stored = storedLanguage();
    // The list's choice starts from the stored language, so saving the
    // settings panel without opening the list keeps it.
    currentSelectedLanguage = stored;
    apply(stored);
    object().setActive(false);
    tick(stored);
  } else {
    // No choice yet: entry 0 is stored and the object is not hidden. With an empty list both calls
    // only log, so the flag stays unset.
    ChangeLanguage(0);
    SaveNewSelectedLanguage();
  }
}

void SetLanguage::onEnable() { tick(storedLanguage()); }

void SetLanguage::ChangeLanguage(int LanguageID) {
  if (LanguageID < 0 || LanguageID >= static_cast<int>(Languages.size())) {
    sl::log::error("ChangeLanguage " + std::to_string(LanguageID) + " is not in the language list; ignored");
    return;
  }
  currentSelectedLanguage = LanguageID;
  tick(LanguageID);
}

void SetLanguage::SaveNewSelectedLanguage() {
  if (currentSelectedLanguage < 0 || currentSelectedLanguage >= static_cast<int>(Languages.size())) {
    sl::log::error("No language to save: the list has no entry " + std::to_string(currentSelectedLanguage));
    return;
  }
  apply(currentSelectedLanguage);
  sl::prefs().setInt(keys::IsLanguageSelected, 1);
  sl::prefs().setInt(keys::SelectedLanguage, currentSelectedLanguage);
}

// An index that matches no entry clears the ticks.
void SetLanguage::tick(int index) {
  for (size_t i = 0; i < Ticks.size(); ++i) {
    if (Ticks[i]) Ticks[i]->setActive(static_cast<int>(i) == index);
  }
}

void SetLanguage::apply(int index) {
  if (index < 0 || index >= static_cast<int>(Languages.size())) return;
  sl::Localization::of(engine()).setLanguage(Languages[static_cast<size_t>(index)]);
}

}  // namespace game
