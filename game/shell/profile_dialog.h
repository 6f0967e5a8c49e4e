#pragma once

#include <glm/glm.hpp>

namespace sl {
class Object;
}

namespace game {

// The player's badge: avatar and name in a pill, for a menu's top bar.
// Its avatar is "displayAvatar" and its name label "displayField".
sl::Object& buildProfileBadge(sl::Object& parent, glm::vec2 pos);

// The profile dialog over a screen: name entry, avatar row, and the badge
// (at badgePos, beside a top bar's back button) that shows the stored
// profile. The dialog shows itself, once `screen` is first shown, while no
// profile exists; it is drawn over what the screen built before it.
sl::Object& buildProfileDialog(sl::Object& screen, glm::vec2 badgePos = {-410.0f, -318.0f});

// A badge for a screen without the dialog (user_Pref).
sl::Object& buildProfileDisplay(sl::Object& parent, glm::vec2 pos);

}  // namespace game
