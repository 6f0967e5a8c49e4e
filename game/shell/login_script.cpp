/*
 * Keeps the player's name and avatar in the store and mirrors them on the display widgets. The
 * stored login flag decides in awake() whether the display is filled or the dialog opens.
 * avatar1() only changes avatarCount; storeName() and okAvatarDialogue() store it, close the
 * dialog, redraw the avatar and set the flag.
 */
#include "game/shell/login_script.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "game/progress/pref_keys.h"
#include "game/shell/avatars.h"

namespace game {

void loginScript::awake() {
  sl::PrefStore& prefs = sl::prefs();
  if (prefs.getInt(keys::Login, 0) != 0) {
    if (loginDialogue) loginDialogue->setActive(false);
    if (displayField) displayField->setText(prefs.getString(keys::PlayerName));
    showStoredAvatar();
  } else if (loginDialogue) {
    loginDialogue->setActive(true);
  }
  // Lights the first highlight and gives avatarCount a defined value before any tap.
  avatar1(0);
}

void loginScript::avatar1(int temp) {
  // The upper bound applies only when the row has entries.
  if (temp < 0 || (!avatarAll.empty() && temp >= static_cast<int>(avatarAll.size()))) {
    sl::log::error("loginScript: avatar " + std::to_string(temp) + " is not in the row; ignored");
    return;
  }
  for (auto& hover : avatarHovers) {
    if (hover) hover->setActive(false);
  }
  if (temp >= 0 && temp < static_cast<int>(avatarHovers.size()) && avatarHovers[static_cast<size_t>(temp)]) {
    avatarHovers[static_cast<size_t>(temp)]->setActive(true);
  }
  avatarCount = temp;
}

void loginScript::storeName() {
  sl::InputField* field = inputField ? inputField->get<sl::InputField>() : nullptr;
  // An empty name stores nothing and leaves the dialog open; the warning clears after 0.4 s.
  if (field && field->text().empty()) {
    if (warningText) warningText->setText("Please enter name...");
    invoke([this] { warningOFF(); }, kWarningSeconds);
    return;
  }
  if (!field) {
    sl::log::error("loginScript: no name entry field");
    return;
  }
  userName = field->text();
  if (displayField) displayField->setText(userName);
  sl::prefs().setString(keys::PlayerName, userName);
  // Must be stored before showStoredAvatar(), which reads the index from the store and not from
  // avatarCount.
  sl::prefs().setInt(keys::UserAvatar, avatarCount);
  if (loginDialogue) loginDialogue->setActive(false);
  showStoredAvatar();
  sl::prefs().setInt(keys::Login, 1);
}

void loginScript::okAvatarDialogue() {
  sl::prefs().setInt(keys::UserAvatar, avatarCount);
  if (loginDialogue) loginDialogue->setActive(false);
  showStoredAvatar();
  sl::prefs().setInt(keys::Login, 1);
}

void loginScript::warningOFF() {
  if (warningText) warningText->setText("");
}

void loginScript::showStoredAvatar() {
  avatars::show(displayAvatar.get(), avatarAll, sl::prefs().getInt(keys::UserAvatar, 0), "loginScript");
}

}  // namespace game
