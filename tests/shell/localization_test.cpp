/*
 * Checks text lookup by language at three levels: the shipped JSON tables against each other, a
 * small two-language table given in code, and the real level list. Labels made with a key are
 * expected to change as soon as setLanguage succeeds, while labels made with plain text keep it. A
 * text the current language lacks comes from English, so the table test also watches the log to
 * notice gaps.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/platform/localization.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/progress/pref_keys.h"
#include "game/shell/ui_kit.h"
#include "tests/levels/menu_harness.h"

namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

TEST(Localization, EveryLanguageHasEveryEnglishTextAndNoOthers) {
  sl::Engine e;
  sl::Localization& loc = sl::Localization::of(e);
  const auto& names = loc.languages();
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "English");
  auto en = sl::Assets::loadJson("strings/en.json");
  ASSERT_TRUE(en);
  for (const std::string& name : names) {
    loc.setLanguage(name);
    for (auto it = (*en)["texts"].begin(); it != (*en)["texts"].end(); ++it) {
      // A fresh capture for each key leaves out whatever setLanguage logged. The log check is the
      // one that finds a gap, since a missing text falls back to English and is still not empty.
      sl::LogCapture logs;
      EXPECT_FALSE(loc.text(it.key()).empty()) << name << " " << it.key();
      EXPECT_TRUE(logs.lines().empty()) << name << " lacks " << it.key();
    }
  }
  auto index = sl::Assets::loadJson("strings/languages.json");
  ASSERT_TRUE(index);
  // The other direction: the loop above looks up English keys only, so a key left over in a
  // translation shows up only by reading its file directly.
  for (const auto& entry : (*index)["languages"]) {
    auto table = sl::Assets::loadJson(entry["file"].get<std::string>());
    ASSERT_TRUE(table);
    for (auto it = (*table)["texts"].begin(); it != (*table)["texts"].end(); ++it) {
      EXPECT_TRUE((*en)["texts"].contains(it.key())) << entry["file"] << " has a text English lacks: " << it.key();
    }
  }
}

class LocalizationSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    loc_ = &sl::Localization::of(e_);
    // The fallback test relies on Deutsch having no "b".
    loc_->setTables({{"English", Texts{{"a", "Play"}, {"b", "Back"}}}, {"Deutsch", Texts{{"a", "Spielen"}}}});
    canvas_ = &game::ui::canvas(e_, "Canvas");
  }
  sl::Engine e_;
  sl::Localization* loc_ = nullptr;
  sl::Object* canvas_ = nullptr;
};

TEST_F(LocalizationSwitch, KeyedLabelsFollowAtOnceAndWrittenLabelsStay) {
  sl::Object& shown = game::ui::text(*canvas_, "Shown", "a", {0, 0}, {100, 40}, 20, game::ui::kText);
  sl::Object& hidden = game::ui::text(*canvas_, "Hidden", "a", {0, 0}, {100, 40}, 20, game::ui::kText);
  sl::Object& written = game::ui::label(*canvas_, "Written", "OWNED", {0, 0}, {100, 40}, 20, game::ui::kText);
  // Inactive during the switch, this label must still read "Spielen" once shown again, not the
  // "Play" it was made with.
  hidden.setActive(false);
  EXPECT_EQ(shown.get<sl::Label>()->text(), "Play");

  ASSERT_TRUE(loc_->setLanguage("Deutsch"));
  EXPECT_EQ(shown.get<sl::Label>()->text(), "Spielen");
  EXPECT_EQ(written.get<sl::Label>()->text(), "OWNED");
  hidden.setActive(true);
  EXPECT_EQ(hidden.get<sl::Label>()->text(), "Spielen");

  // A button's caption gets the key through ui::localize.
  sl::Object& b = game::ui::button(*canvas_, "Btn", "BACK", {0, 0}, {100, 40}, game::ui::kPrimary);
  // Deutsch is current here, so the key must replace the written "BACK" at once, without waiting
  // for the next switch.
  game::ui::localize(b, "a");
  EXPECT_EQ(b.findChild("Text")->get<sl::Label>()->text(), "Spielen");
  ASSERT_TRUE(loc_->setLanguage("English"));
  EXPECT_EQ(b.findChild("Text")->get<sl::Label>()->text(), "Play");
}

TEST_F(LocalizationSwitch, MissingTextFallsBackToEnglishWithOneLogLine) {
  loc_->setLanguage("Deutsch");
  // Capturing starts after the switch, so the single line counted below comes from the two lookups
  // of "b": the first logs, the second stays silent.
  sl::LogCapture logs;
  EXPECT_EQ(loc_->text("b"), "Back");
  EXPECT_EQ(loc_->text("b"), "Back");
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_TRUE(logs.contains("\"b\""));
  EXPECT_EQ(loc_->text("zz"), "zz");
  EXPECT_FALSE(loc_->setLanguage("Klingon"));
  EXPECT_EQ(loc_->language(), "Deutsch");
}

TEST_F(LocalizationSwitch, EnglishComesFirstEvenWhenListedLater) {
  // Replaces the tables from SetUp. Deutsch comes first both in this list and by alphabet, so
  // neither order could put English at index 0 by chance.
  loc_->setTables({{"Deutsch", Texts{{"a", "Spielen"}}}, {"English", Texts{{"a", "Play"}}}});
  EXPECT_EQ(loc_->languages()[0], "English");
  EXPECT_EQ(loc_->language(), "English");
  EXPECT_EQ(loc_->text("a"), "Play");
}

class LocalizationBoot : public MenuHarness {};

TEST_F(LocalizationBoot, TheLanguageChosenLastSpeaksFromTheNextStart) {
  open("LevelSelection");
  ASSERT_TRUE(sl::Localization::of(engine()).setLanguage("French"));
  EXPECT_EQ(label("Title"), "CHOISIS UN NIVEAU");
  // No setLanguage follows this second open, so the French texts depend on the choice having been
  // kept.
  open("LevelSelection");
  EXPECT_EQ(sl::Localization::of(engine()).language(), "French");
  EXPECT_EQ(label("Title"), "CHOISIS UN NIVEAU");
  EXPECT_EQ(label("Canvas/Playbtn/Text"), "JOUER");
}

}  // namespace
