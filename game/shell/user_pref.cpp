/*
 * Reads the saved name and avatar number when the component starts, so a later change to either
 * isn't picked up here.
 */
#include "game/shell/user_pref.h"

#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/progress/pref_keys.h"
#include "game/shell/avatars.h"

namespace game {

void user_Pref::start() {
  if (displayField) displayField->setText(sl::prefs().getString(keys::PlayerName));
  avatars::show(displayAvatar.get(), avatarAll, sl::prefs().getInt(keys::UserAvatar), "user_Pref");
}

}  // namespace game
