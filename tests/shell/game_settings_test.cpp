/*
 * Opens the settings panel in the level list and the garage and checks three layers against each
 * other: what the panel shows, what the engine applies at once, and what the preferences hold.
 * Choices such as quality, music volume and control mode act as soon as they are made, cancel goes
 * back to stored values for most of them, and save writes them. A picked language is different: it
 * takes effect only on confirm or save. Each test stores its preferences while the scene opens,
 * then opens the panel, which reads them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/progress/pref_keys.h"
#include "game/shell/game_settings_manager.h"
#include "game/shell/set_language.h"
#include "tests/levels/menu_harness.h"

namespace {

namespace keys = game::keys;
using game::GameSettingsManager;
using sl::ControlMode;
using sl::VehicleController;

class Settings : public MenuHarness {
 protected:
  // Quality level and control mode are static and outlive a test's engine. They are reset on both
  // sides, so no test starts with the choice of an earlier one or leaves its own behind.
  void SetUp() override {
    MenuHarness::SetUp();
    sl::quality::setLevel(0);
    VehicleController::setControlMode(ControlMode::TouchButtons);
  }
  void TearDown() override {
    sl::quality::setLevel(0);
    VehicleController::setControlMode(ControlMode::TouchButtons);
    MenuHarness::TearDown();
  }
  // The level list with a language already chosen, unless told otherwise.
  void openList(const std::function<void()>& save = {}, bool languageChosen = true) {
    open("LevelSelection", [&] {
      if (languageChosen) sl::prefs().setInt(keys::IsLanguageSelected, 1);
      // Runs after the language flag is written, so a test's own values win over it.
      if (save) save();
    });
  }
  void openPanel() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(press("SettingFunc"));
    frames(1);
  }
  GameSettingsManager& gsm() { return *GameSettingsManager::instance; }
  float slider(const std::string& name) { return must(name).get<sl::Slider>()->value(); }
  // Gives the index of the one lit control mode, -1 when none is lit and 99 when several are. With
  // 0 and 2 both lit the count is 2, so the result is 99 and matches no expected index.
  int glow() {
    int lit = -1, count = 0;
    for (int i = 0; i < 3; ++i) {
      if (must("controlsGlow" + std::to_string(i)).activeSelf()) {
        lit = i;
        ++count;
      }
    }
    return count > 1 ? 99 : lit;
  }
  bool interactable(const std::string& name) { return must(name).get<sl::Button>()->interactable(); }
  std::string language() { return sl::Localization::of(engine()).language(); }
};

TEST_F(Settings, FirstOpeningOnAFreshInstallAppliesTheDefaults) {
  openList();
  openPanel();
  EXPECT_FLOAT_EQ(slider("ClickSlider"), 1.0f);
  EXPECT_FLOAT_EQ(slider("GameMusicSlider"), 0.5f);
  EXPECT_FLOAT_EQ(must("GameMusic").get<sl::AudioSource>()->volume(), 0.5f);
  EXPECT_EQ(glow(), 1);
  // SetUp chose the touch buttons, so the steering wheel can only come from the defaults applied
  // since then.
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::SteeringWheel);
  EXPECT_EQ(label("gfxText"), "LOW");
  // Opening the panel is enough to store the first-run mark and the default control mode; save was
  // not pressed.
  EXPECT_EQ(sl::prefs().getInt(keys::FirstRunSet), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::Controls), 1);
  EXPECT_FALSE(interactable("leftGfxButton"));
  EXPECT_TRUE(interactable("rightGfxButton"));
}

TEST_F(Settings, BrowsingPreviewsCancelRestoresAndSaveStoresTheLastBrowse) {
  openList([] {
    sl::prefs().setInt(keys::FirstRunSet, 1);
    sl::prefs().setFloat(keys::ClickChange, 0.8f);
    sl::prefs().setFloat(keys::MusicChange, 0.3f);
  });
  openPanel();
  ASSERT_TRUE(press("rightGfxButton"));
  frames(1);
  ASSERT_TRUE(press("rightGfxButton"));
  frames(1);
  EXPECT_EQ(label("gfxText"), "HIGH");
  EXPECT_EQ(sl::quality::level(), 2);
  EXPECT_FALSE(interactable("rightGfxButton"));
  EXPECT_TRUE(interactable("leftGfxButton"));
  must("GameMusicSlider").get<sl::Slider>()->setValue(0.9f);
  EXPECT_FLOAT_EQ(must("GameMusic").get<sl::AudioSource>()->volume(), 0.9f);
  ASSERT_TRUE(press("SetControls2"));
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::Tilt);
  EXPECT_EQ(sl::prefs().getInt(keys::Graphics), 0);  // nothing stored yet

  // Cancel brings the label, the quality level and the sliders back from the store, but the panel
  // still remembers the level browsed to, 2, and the control mode chosen. The save below therefore
  // stores 2 for both, while the volumes keep their restored 0.3 and 0.8.
  ASSERT_TRUE(press("CancelSettings"));
  EXPECT_EQ(label("gfxText"), "LOW");
  EXPECT_EQ(sl::quality::level(), 0);
  EXPECT_FLOAT_EQ(slider("GameMusicSlider"), 0.3f);
  EXPECT_FLOAT_EQ(must("GameMusic").get<sl::AudioSource>()->volume(), 0.3f);
  // The control mode comes back as the one chosen last in the panel.
  EXPECT_EQ(glow(), 2);
  EXPECT_EQ(VehicleController::controlMode(), ControlMode::Tilt);

  ASSERT_TRUE(press("SaveSettings"));
  EXPECT_EQ(sl::prefs().getInt(keys::Graphics), 2);
  EXPECT_EQ(sl::prefs().getInt(keys::Controls), 2);
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::MusicChange), 0.3f);
  EXPECT_FLOAT_EQ(sl::prefs().getFloat(keys::ClickChange), 0.8f);
  // Save writes the quality name as "High", while the arrows and a fresh opening write "HIGH".
  EXPECT_EQ(label("gfxText"), "High");
  EXPECT_EQ(sl::quality::level(), 2);
  frames(1);
  ASSERT_TRUE(press("leftGfxButton"));
  EXPECT_EQ(label("gfxText"), "MEDIUM");

  // A new opening starts again from the store.
  ASSERT_TRUE(press("SettingFuncBack"));
  EXPECT_FALSE(active("SettingDialoge"));
  openPanel();
  EXPECT_EQ(label("gfxText"), "HIGH");
  EXPECT_EQ(gsm().tempValueofGraphics, 2);
}

// The adaptive resolution switch acts at once, as the quality arrows do,
// and is stored only on save.
TEST_F(Settings, TheAdaptiveResolutionSwitchActsAtOnceAndIsStoredOnSave) {
  openList([] { sl::prefs().setInt(keys::FirstRunSet, 1); });
  openPanel();
  auto shows = [&](const char* caption) { return must("AdaptiveResolutionButton").findChild(caption)->activeSelf(); };
  EXPECT_TRUE(sl::quality::adaptiveResolution());
  EXPECT_TRUE(shows("On"));
  EXPECT_FALSE(shows("Off"));
  ASSERT_TRUE(press("AdaptiveResolutionButton"));
  EXPECT_FALSE(sl::quality::adaptiveResolution());
  EXPECT_TRUE(shows("Off"));
  EXPECT_FALSE(sl::prefs().hasKey(keys::AdaptiveResolution));
  ASSERT_TRUE(press("CancelSettings"));
  // No key is stored at this point, so cancel falls back to the default, which is on.
  EXPECT_TRUE(sl::quality::adaptiveResolution());
  EXPECT_TRUE(shows("On"));

  ASSERT_TRUE(press("AdaptiveResolutionButton"));
  ASSERT_TRUE(press("SaveSettings"));
  // The fallback of 1 makes a missing key fail the check: only a stored 0 passes.
  EXPECT_EQ(sl::prefs().getInt(keys::AdaptiveResolution, 1), 0);
  ASSERT_TRUE(press("SettingFuncBack"));
  // Turned on behind the panel's back, so the "off" seen after reopening has to come from the
  // store.
  sl::quality::setAdaptiveResolution(true);
  openPanel();
  EXPECT_FALSE(sl::quality::adaptiveResolution());
  EXPECT_TRUE(shows("Off"));
  // The fixture does not reset this switch, so the test puts it back itself.
  sl::quality::setAdaptiveResolution(true);
}

// Both screens' panels hold every row: the garage builds its own box, which
// once stayed shorter than the rows and left save and cancel hanging below.
TEST_F(Settings, EveryControlLiesInsideThePanelAndNoTwoButtonsOverlap) {
  for (const char* scene : {"LevelSelection", "Garage"}) {
    open(scene, [] {
      sl::prefs().setInt(keys::IsLanguageSelected, 1);
      sl::prefs().setInt(keys::FromSplash, 0);
      sl::prefs().setInt(keys::PolicyTut, 1);
      sl::prefs().setInt(keys::FirstAttempt, 1);
      sl::prefs().setInt(keys::Login, 1);
    });
    seconds(1.0);
    // A daily reward covers the garage. Closing its offer makes the garage open afresh about two
    // seconds later, so the test waits 3.5 s to press in the new scene and not in the one about to
    // go.
    if (active("ClaimReward")) {
      ASSERT_TRUE(press("claimButton"));
      ASSERT_TRUE(press("ClaimComplete"));
      seconds(3.5);
    }
    openPanel();
    sl::Object* box = must("SettingDialoge").findChild("Box");
    ASSERT_TRUE(box) << scene;
    const sl::UiRect outer = sl::RectTransform::of(*box).canvasRect();
    std::vector<std::pair<std::string, sl::UiRect>> buttons;
    for (size_t i = 0; i < box->childCount(); ++i) {
      sl::Object& o = *box->child(i);
      // Hidden rows are skipped, and only direct children of the box are measured.
      if (!o.activeSelf()) continue;
      const sl::UiRect r = sl::RectTransform::of(o).canvasRect();
      EXPECT_TRUE(r.min.x >= outer.min.x && r.min.y >= outer.min.y && r.max.x <= outer.max.x && r.max.y <= outer.max.y)
          << scene << ": " << o.name() << " leaves the panel";
      if (o.get<sl::Button>()) buttons.emplace_back(o.name(), r);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const sl::UiRect& a = buttons[i].second;
        const sl::UiRect& b = buttons[j].second;
        // The comparisons are strict, so buttons that merely touch pass: with one from x 0 to 10
        // and the other from 10 to 20, the second starts where the first ends and 10 < 10 is
        // false.
        EXPECT_FALSE(a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y)
            << scene << ": " << buttons[i].first << " overlaps " << buttons[j].first;
      }
    }
  }
}

// A stored quality level outside the three is brought to the nearest end,
// with a log line: left as it was, its arrows ran past the ends (and INT_MAX
// overflowed). Control modes outside the three show no choice.
TEST_F(Settings, StoredValuesOutsideTheirRangesAreKeptInBounds) {
  struct Case {
    int stored;
    const char* shown;
    // Whether each arrow can be pressed once the value is in range: at HIGH only the left one, at
    // LOW only the right one.
    bool left, right;
  };
  const Case cases[] = {{7, "HIGH", true, false}, {3, "HIGH", true, false}, {INT_MAX, "HIGH", true, false},
                        {-1, "LOW", false, true}, {INT_MIN, "LOW", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    openList([&] {
      sl::prefs().setInt(keys::FirstRunSet, 1);
      sl::prefs().setInt(keys::Graphics, c.stored);
      sl::prefs().setInt(keys::Controls, 5);
    });
    // Set once the scene is open, so the check below sees only what opening the panel does with
    // the stored mode 5.
    VehicleController::setControlMode(ControlMode::TouchButtons);
    sl::LogCapture log;
    openPanel();
    EXPECT_TRUE(log.contains("is not a quality level"));
    EXPECT_EQ(label("gfxText"), c.shown);
    EXPECT_EQ(glow(), -1);
    EXPECT_EQ(VehicleController::controlMode(), ControlMode::TouchButtons);
    EXPECT_EQ(interactable("leftGfxButton"), c.left);
    EXPECT_EQ(interactable("rightGfxButton"), c.right);
    // One step inward must land on MEDIUM, which shows that the level itself was corrected and not
    // just its label: from an uncorrected 7 a step left would give 6.
    ASSERT_TRUE(press(c.left ? "leftGfxButton" : "rightGfxButton"));
    EXPECT_EQ(label("gfxText"), "MEDIUM");
  }
}

TEST_F(Settings, APickedLanguageWaitsForConfirmOrSave) {
  openList();
  openPanel();
  EXPECT_FALSE(active("LanguagePanel"));  // hidden: a language was chosen before
  ASSERT_TRUE(press("LanguageButton"));
  EXPECT_TRUE(active("Ticks0"));
  ASSERT_TRUE(press("ChangeLanguage3"));
  EXPECT_TRUE(active("Ticks3"));
  EXPECT_FALSE(active("Ticks0"));
  ASSERT_TRUE(press("CloseLanguage"));
  EXPECT_EQ(language(), "English");
  EXPECT_EQ(sl::prefs().getInt(keys::SelectedLanguage), 0);

  ASSERT_TRUE(press("LanguageButton"));
  EXPECT_TRUE(active("Ticks0"));
  EXPECT_FALSE(active("Ticks3"));
  ASSERT_TRUE(press("CloseLanguage"));

  // Closing the list applied nothing and reopening it put the tick back on 0, yet the pick of 3 is
  // still held, and save is what applies and stores it.
  ASSERT_TRUE(press("SaveSettings"));
  EXPECT_EQ(language(), "German");
  EXPECT_EQ(sl::prefs().getInt(keys::SelectedLanguage), 3);
  EXPECT_EQ(label("Title"), "LEVEL WÄHLEN");
}

// A player who chose German and saves the panel without opening the list
// keeps German, in the level list and in the garage alike.
TEST_F(Settings, SavingWithoutOpeningTheListKeepsTheStoredLanguage) {
  for (const char* scene : {"LevelSelection", "Garage"}) {
    open(scene, [] {
      sl::prefs().setInt(keys::IsLanguageSelected, 1);
      // The language is stored twice, as an index here and as a name below; the two have to agree.
      sl::prefs().setInt(keys::SelectedLanguage, 3);
      sl::prefs().setString(sl::Localization::kStoreKey, "German");
      sl::prefs().setInt(keys::FromSplash, 0);
      sl::prefs().setInt(keys::PolicyTut, 1);
      sl::prefs().setInt(keys::FirstAttempt, 1);
      sl::prefs().setInt(keys::Login, 1);
    });
    seconds(1.0);  // the garage's button bar slides in first
    if (active("ClaimReward")) {  // today's reward comes first
      ASSERT_TRUE(press("claimButton"));
      ASSERT_TRUE(press("ClaimComplete"));
      seconds(3.5);
    }
    // Checked before the panel opens, so that a later change of language can be laid to the panel
    // or to save.
    ASSERT_EQ(language(), "German") << scene;
    openPanel();
    ASSERT_TRUE(press("SaveSettings")) << scene;
    EXPECT_EQ(language(), "German") << scene;
    EXPECT_EQ(sl::prefs().getInt(keys::SelectedLanguage), 3) << scene;
  }
}

TEST_F(Settings, FirstLanguageListStoresEnglishAtOnceAndStaysShown) {
  openList({}, false);
  openPanel();
  EXPECT_TRUE(active("LanguagePanel"));
  // Showing the first list already counts as a choice: the flag and index 0 are stored before
  // anything is picked.
  EXPECT_EQ(sl::prefs().getInt(keys::IsLanguageSelected), 1);
  EXPECT_EQ(sl::prefs().getInt(keys::SelectedLanguage), 0);
  ASSERT_TRUE(press("ChangeLanguage4"));
  ASSERT_TRUE(press("SaveNewSelectedLanguage"));
  EXPECT_FALSE(active("LanguagePanel"));
  EXPECT_EQ(language(), "Russian");
  // The full path is needed because the level list's own heading is called Title as well.
  EXPECT_EQ(label("Canvas/SettingDialoge/Box/Title"), "НАСТРОЙКИ");
}

TEST_F(Settings, SelectedLanguageOutsideTheListIsLoggedAndTakenAsEnglish) {
  sl::LogCapture logs;
  // The list's indices run from 0 to 4, so 9 names no language.
  openList([] { sl::prefs().setInt(keys::SelectedLanguage, 9); });
  openPanel();
  EXPECT_TRUE(logs.contains("SelectedLanguage 9"));
  EXPECT_EQ(language(), "English");
  ASSERT_TRUE(press("LanguageButton"));
  EXPECT_TRUE(active("Ticks0"));
}

}  // namespace
