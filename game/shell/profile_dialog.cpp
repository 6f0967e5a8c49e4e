/*
 * Builds the player's badge and the dialog that edits it, then hands the pieces to the components
 * that run them. The two larger builders both start from buildProfileBadge and find its avatar and
 * name again by child name. The dialog builder then routes its clicks to loginScript, while the
 * display-only builder attaches user_Pref instead.
 */
#include "game/shell/profile_dialog.h"

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/shell/avatars.h"
#include "game/shell/login_script.h"
#include "game/shell/name_entry_look.h"
#include "game/shell/settings_dialog.h"
#include "game/shell/ui_kit.h"
#include "game/shell/user_pref.h"

namespace game {

// The child names "displayAvatar" and "displayField" are a contract: both other builders look them
// up with findChild and use the result at once, so a rename here must be made there too. The name
// starts empty and is cut with an ellipsis when it outgrows its 170 units.
sl::Object& buildProfileBadge(sl::Object& parent, glm::vec2 pos) {
  sl::Object& badge = ui::panel(parent, "Profile", pos, {250, 64}, ui::kPanelLight);
  // The pill itself takes no pointer hits, so it does not catch clicks.
  badge.get<sl::Image>()->setRaycastTarget(false);
  avatars::buildDisplay(badge, "displayAvatar", {-93, 0}, 52);
  sl::Object& name = ui::label(badge, "displayField", "", {32, 0}, {170, 50}, 24, ui::kText);
  name.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  name.get<sl::Label>()->setOverflow(sl::TextOverflow::Ellipsis);
  return badge;
}

sl::Object& buildProfileDisplay(sl::Object& parent, glm::vec2 pos) {
  sl::Object& badge = buildProfileBadge(parent, pos);
  // The pictures the stored index picks from, kept hidden.
  sl::Object& pictures = sl::RectTransform::create(badge, "Avatars", {0, 0}, {10, 10});
  // Position i holds look i, so the order must follow avatars::looks() for a stored index to pick
  // the right picture.
  std::vector<sl::Ref<sl::Object>> all;
  for (size_t i = 0; i < avatars::looks().size(); ++i) {
    all.emplace_back(&avatars::build(pictures, "avatarAll" + std::to_string(i), static_cast<int>(i), {0, 0}, 10));
  }
  pictures.setActive(false);
  auto& pref = badge.add<user_Pref>();
  pref.avatarAll = all;
  pref.displayAvatar = badge.findChild("displayAvatar")->get<sl::Image>();
  pref.displayField = badge.findChild("displayField")->get<sl::Label>();
  return badge;
}

sl::Object& buildProfileDialog(sl::Object& screen, glm::vec2 badgePos) {
  sl::Object& badge = buildProfileBadge(screen, badgePos);

  sl::Object& dialog = sl::RectTransform::create(screen, "loginDialogue", {0, 0}, sl::Canvas::kReferenceSize);
  sl::Object& box = makeDialog(dialog, 840, 580);
  ui::text(box, "ProfileTitle", "profile.title", {0, -240}, {700, 60}, 40, ui::kAccent);
  ui::text(box, "NameCaption", "profile.name", {0, -178}, {700, 40}, 24, ui::kTextDim);

  // Name entry: a field that takes typed text, its caption, a placeholder.
  sl::Object& fieldObj = ui::panel(box, "inputField", {-100, -118}, {460, 70}, ui::kTrack);
  sl::Object& typed = ui::label(fieldObj, "Text", "", {0, 0}, {420, 60}, 30, ui::kText);
  typed.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  sl::Object& hint = ui::text(fieldObj, "Placeholder", "profile.placeholder", {0, 0}, {420, 60}, 24, ui::kTextDim);
  hint.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  // NameEntryLook fetches the InputField from its own object, so both components belong on
  // fieldObj, with the field added first.
  auto& field = fieldObj.add<sl::InputField>();
  field.setCharacterLimit(avatars::nameLimit());
  field.setTextLabel(typed.get<sl::Label>());
  auto& look = fieldObj.add<NameEntryLook>();
  look.placeholder = &hint;
  look.frame = fieldObj.get<sl::Image>();

  sl::Object& saveName = ui::button(box, "storeName", "", {255, -118}, {190, 70}, ui::kPrimary);
  ui::localize(saveName, "profile.save");
  sl::Object& warning = ui::label(box, "warningText", "", {0, -62}, {700, 36}, 24, ui::kDanger);

  ui::text(box, "AvatarCaption", "profile.avatar", {0, -12}, {700, 40}, 24, ui::kTextDim);
  std::vector<sl::Ref<sl::Object>> all, hovers;
  std::vector<sl::Object*> buttons;
  const size_t n = avatars::looks().size();
  // Avatars stand 124 apart until the row would pass 760 units, then close up: 6 looks keep 124,
  // while 8 looks get 95 and run from x -332.5 to 332.5. Ring and avatar sizes scale with the
  // step.
  const float step = std::min(124.0f, 760.0f / static_cast<float>(n));
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 pos{(static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * step, 82.0f};
    // The highlight sits behind its avatar as a ring.
    sl::Object& hover = ui::dot(box, "avatarHovers" + std::to_string(i), pos, step * 0.9f, ui::kAccent);
    sl::Object& avatar = avatars::build(box, "avatarAll" + std::to_string(i), static_cast<int>(i), pos, step * 0.74f);
    // The picture must take pointer hits for the button added next to be clicked.
    avatar.get<sl::Image>()->setRaycastTarget(true);
    avatar.add<sl::Button>();
    // The three lists grow together, so one index names the ring, the avatar and its button.
    hovers.emplace_back(&hover);
    all.emplace_back(&avatar);
    buttons.push_back(&avatar);
  }
  sl::Object& okAvatar = ui::button(box, "okAvatarDialogue", "", {0, 210}, {320, 74}, ui::kSuccess);
  ui::localize(okAvatar, "profile.ok");

  // loginScript sits on the badge, outside the dialog, so hiding the dialog does not switch it
  // off.
  auto& login = badge.add<loginScript>();
  login.loginDialogue = &dialog;
  login.inputField = &fieldObj;
  login.displayAvatar = badge.findChild("displayAvatar")->get<sl::Image>();
  login.displayField = badge.findChild("displayField")->get<sl::Label>();
  login.avatarAll = all;
  login.avatarHovers = hovers;
  login.warningText = warning.get<sl::Label>();

  sl::Ref<loginScript> ref(&login);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int id = static_cast<int>(i);
    buttons[i]->get<sl::Button>()->addOnClick([ref, id] {
      if (ref) ref->avatar1(id);
    });
  }
  saveName.get<sl::Button>()->addOnClick([ref] {
    if (ref) ref->storeName();
  });
  okAvatar.get<sl::Button>()->addOnClick([ref] {
    if (ref) ref->okAvatarDialogue();
  });
  return dialog;
}

}  // namespace game
