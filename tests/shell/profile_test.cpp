/*
 * Drives the profile dialog through its buttons and text field, then compares the stored prefs
 * with what the screen shows. Confirming an avatar or a name stores the profile and sets the Login
 * pref, and with that set the dialog stays closed on the next visit. The fixture puts the dialog
 * on a screen of its own, while the last test reads the same profile from the level list.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"
#include "game/progress/pref_keys.h"
#include "game/shell/avatars.h"
#include "game/shell/login_script.h"
#include "game/shell/profile_dialog.h"
#include "game/shell/ui_kit.h"
#include "tests/levels/menu_harness.h"

namespace {

namespace keys = game::keys;

// A menu screen with nothing but the profile dialog and its badge.
class Profile : public MenuHarness {
 protected:
  // The save callback runs before switchNow builds the dialog, so the prefs it writes are already
  // there when the dialog first reads them.
  void openProfile(const std::function<void()>& save = {}) {
    open("LevelSelection", [&] {
      engine().scenes().registerScene("ProfileScreen", [](sl::Engine& e) {
        sl::Object& canvas = game::ui::canvas(e, "Canvas");
        game::buildProfileDialog(canvas);
      });
      if (save) save();
    });
    engine().scenes().switchNow("ProfileScreen");
    frames(1);
  }
  game::loginScript& login() { return *must("Profile").get<game::loginScript>(); }
  void type(const std::string& text) { sl::UiSystem::find(engine())->typeText(text); }
  // Returns the index of the one lit avatar frame, -1 if none is lit and 99 if several are. With
  // frames 0 and 2 lit it gives 99, so comparing with one index also proves the others are off.
  int hover() {
    int lit = -1;
    for (size_t i = 0; i < game::avatars::looks().size(); ++i) {
      if (must("avatarHovers" + std::to_string(i)).activeSelf()) lit = lit == -1 ? static_cast<int>(i) : 99;
    }
    return lit;
  }
  glm::vec4 shownAvatar() { return must("displayAvatar").get<sl::Image>()->color(); }
};

TEST_F(Profile, AvatarConfirmedBeforeAnyNameMakesAProfile) {
  openProfile();
  EXPECT_TRUE(active("loginDialogue"));
  EXPECT_EQ(hover(), 0);
  ASSERT_TRUE(press("avatarAll2"));
  EXPECT_EQ(hover(), 2);
  ASSERT_TRUE(press("okAvatarDialogue"));
  EXPECT_FALSE(active("loginDialogue"));
  EXPECT_EQ(sl::prefs().getInt(keys::Login), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::UserAvatar), 2);
  EXPECT_EQ(sl::prefs().getString(keys::PlayerName), "");
  EXPECT_EQ(shownAvatar(), game::avatars::looks()[2].color);

  openProfile();
  EXPECT_FALSE(active("loginDialogue"));
  EXPECT_EQ(shownAvatar(), game::avatars::looks()[2].color);
  // The dialog's choice starts at avatar 0 again, not at the stored one.
  EXPECT_EQ(login().avatarCount, 0);
  // The dialog is closed, so the handler is called directly instead of through press. It stores
  // the current choice, 0, over the earlier 2.
  login().okAvatarDialogue();
  EXPECT_EQ(sl::prefs().getInt(keys::UserAvatar), 0);
}

TEST_F(Profile, TypedNamesAreStoredAsTypedUpToTheLimit) {
  struct Case {
    std::string typed, stored;
  };
  // The limit counts letters, not bytes. "Ж" takes two bytes in UTF-8, so with a limit of 10, 14
  // letters (28 bytes) would be typed and 10 letters (20 bytes) stored.
  const int limit = game::avatars::nameLimit();
  std::string longName;
  for (int i = 0; i < limit + 4; ++i) longName += "Ж";
  std::string cut;
  for (int i = 0; i < limit; ++i) cut += "Ж";
  // A single space counts as a name and is not trimmed away.
  const Case cases[] = {{" ", " "}, {"Zoë Ñandú", "Zoë Ñandú"}, {longName, cut}};
  for (const Case& c : cases) {
    openProfile();
    ASSERT_TRUE(must("inputField").get<sl::InputField>()->focused()) << "the field takes the keyboard when shown";
    // Pressing an avatar before typing also shows that the field still receives the text
    // afterwards.
    ASSERT_TRUE(press("avatarAll3"));
    type(c.typed);
    ASSERT_TRUE(press("storeName"));
    EXPECT_FALSE(active("loginDialogue")) << c.typed;
    EXPECT_EQ(sl::prefs().getString(keys::PlayerName), c.stored);
    EXPECT_EQ(label("displayField"), c.stored);
    EXPECT_EQ(sl::prefs().getInt(keys::UserAvatar), 3);
    EXPECT_EQ(sl::prefs().getInt(keys::Login), 1);
    // With Login left at 1 the dialog would stay closed in the next round.
    sl::prefs().setInt(keys::Login, 0);
  }
}

TEST_F(Profile, EmptyNameWarnsForFourTenthsOfASecondFromTheFirstPress) {
  openProfile();
  ASSERT_TRUE(press("storeName"));
  EXPECT_EQ(label("warningText"), "Please enter name...");
  seconds(0.2);
  ASSERT_TRUE(press("storeName"));
  EXPECT_EQ(label("warningText"), "Please enter name...");
  // Now 0.45 s after the first press but only 0.25 s after the second. Had the second press
  // restarted the 0.4 s, the warning would stay until 0.6 s.
  seconds(0.25);
  EXPECT_EQ(label("warningText"), "");
  EXPECT_TRUE(active("loginDialogue"));
  EXPECT_EQ(sl::prefs().getInt(keys::Login), 0);
  EXPECT_FALSE(sl::prefs().hasKey(keys::PlayerName));
}

TEST_F(Profile, StoredAvatarOutsideTheListIsLoggedAndShownAsTheFirst) {
  // Capturing must start before the screen opens, because the bad index is reported while the
  // profile is being loaded.
  sl::LogCapture logs;
  openProfile([] {
    sl::prefs().setInt(keys::Login, 1);
    sl::prefs().setString(keys::PlayerName, "Ann");
    sl::prefs().setInt(keys::UserAvatar, 99);
  });
  EXPECT_TRUE(logs.contains("userAvatar 99"));
  EXPECT_EQ(label("displayField"), "Ann");
  EXPECT_EQ(shownAvatar(), game::avatars::looks()[0].color);
}

TEST_F(Profile, LevelListShowsTheStoredProfile) {
  // Uses open rather than openProfile, so the name and avatar checked here belong to the level
  // list itself.
  open("LevelSelection", [] {
    sl::prefs().setString(keys::PlayerName, "Сергей");
    sl::prefs().setInt(keys::UserAvatar, 4);
  });
  frames(1);
  EXPECT_EQ(label("displayField"), "Сергей");
  EXPECT_EQ(shownAvatar(), game::avatars::looks()[4].color);
  EXPECT_EQ(must("Canvas/Profile/displayAvatar/Icon").get<sl::Image>()->picture(), game::avatars::looks()[4].emblem);
}

}  // namespace
