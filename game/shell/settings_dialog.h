#pragma once

#include <functional>

namespace sl {
class AudioSource;
class Object;
}  // namespace sl

namespace game {

// Fills a screen's (hidden) settings panel: volumes, graphics, control mode,
// save and cancel, and a language list behind a language button. The panel
// previews on the given sources. A panel the screen built as a dialog keeps
// its box, title band and SettingFuncBack button; otherwise they are built
// here, and `back` runs on the close button (just hiding when empty).
void buildSettingsDialoge(sl::Object& settingDialoge, sl::AudioSource* clickSound, sl::AudioSource* gameMusic,
                          std::function<void()> back = {});

// Fills a language panel: one entry per language with its tick and a
// confirm button that applies and stores the choice and then runs `done`
// (hides the panel when empty). A done button the screen built
// ("AfterLanguageselect") becomes that confirm button: its own actions are
// replaced, so the screen passes its operation as `done`. A closable panel also gets a close button
// that leaves without confirming. The panel's SetLanguage hides the panel
// when it is first shown on a device where a language was chosen already.
void buildLanguagePanel(sl::Object& panel, std::function<void()> done = {}, bool closable = false);

// Turns a (hidden) screen object into a dialog: a dimmed full-screen
// backdrop with the box as its first child. Returns the box (the one
// already there when the screen built it).
sl::Object& makeDialog(sl::Object& host, float width, float height);

}  // namespace game
