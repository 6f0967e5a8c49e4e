#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/assets.h"
#include "engine/platform/localization.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/levels/level_selection.h"
#include "game/progress/pref_keys.h"
#include "tests/levels/menu_harness.h"

namespace {

namespace keys = game::keys;

// The texts that the game's own rules write exactly, in every language:
// prices and "OWNED", clocks and best times, counts, percentages, the
// quality names, the platform's notice, the profile warning, the logo.
const std::set<std::string, std::less<>> kRuleTexts = {
    "OWNED", "LOW", "MEDIUM", "HIGH", "Low", "Medium", "High", "No Internet", "Please enter name...", "STUNTLINE",
    "Aa",  // the language row's glyph
};
// Clock labels (" 45 Sec", " 1:23", "48Sec") and anything without a letter
// (amounts, counts, "45 %", "+").
const std::regex kRuleNumber(R"(^ ?[0-9]+ ?Sec$|^[^A-Za-z\x80-\xff]*$)");

// Every text a language may show: its table's texts (with {0}-style
// placeholders standing for numbers or names), the rule texts, and every
// language's own name (the language list shows them all).
class LanguageTexts {
 public:
  explicit LanguageTexts(const std::string& language) {
    auto index = sl::Assets::loadJson("strings/languages.json");
    for (const auto& entry : (*index)["languages"]) {
      auto table = sl::Assets::loadJson(entry["file"].get<std::string>());
      if (!table) continue;
      exact_.insert((*table)["languageName"].get<std::string>());
      if (entry["name"] != language) continue;
      for (auto it = (*table)["texts"].begin(); it != (*table)["texts"].end(); ++it) {
        const std::string t = it.value().get<std::string>();
        if (t.find('{') == std::string::npos) {
          exact_.insert(t);
          continue;
        }
        // GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
        // a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        patterns_.emplace_back("^" + std::regex_replace(escape(t), std::regex(R"(\\\{[0-9a-z]*\\\})"), "(.+)") + "$");
#pragma GCC diagnostic pop
      }
    }
  }
  bool allows(const std::string& text) const {
    if (text.find_first_not_of(" \n") == std::string::npos) return true;
    if (exact_.count(text) || kRuleTexts.count(text) || std::regex_match(text, kRuleNumber)) return true;
    for (const std::regex& p : patterns_) {
      if (std::regex_match(text, p)) return true;
    }
    return false;
  }

 private:
  static std::string escape(const std::string& s) {
    return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  }
  std::set<std::string, std::less<>> exact_;
  std::vector<std::regex> patterns_;
};

// Walks every scene in one language and fails on any text of the scene,
// shown or waiting to be shown, that the language's table does not hold.
class EveryText : public MenuHarness, public ::testing::WithParamInterface<std::string> {
 protected:
  void start(const std::string& scene, const std::function<void()>& save = {}) {
    open(scene, [&] {
      const auto& names = languageNames();
      const auto at = std::find(names.begin(), names.end(), GetParam()) - names.begin();
      sl::prefs().setString(sl::Localization::kStoreKey, GetParam());
      sl::prefs().setInt(keys::IsLanguageSelected, 1);
      sl::prefs().setInt(keys::SelectedLanguage, static_cast<int>(at));
      if (save) save();
    });
  }
  static std::vector<std::string> languageNames() {
    std::vector<std::string> out;
    auto index = sl::Assets::loadJson("strings/languages.json");
    for (const auto& entry : (*index)["languages"]) out.push_back(entry["name"].get<std::string>());
    return out;
  }
  // Every label of the scene, hidden ones too (they show later with the
  // text they hold); the persistent services' own screens are not the
  // scene's.
  void check(const std::string& where) {
    ASSERT_EQ(sl::Localization::of(engine()).language(), GetParam()) << where;
    const LanguageTexts allowed(GetParam());
    for (const auto& root : engine().roots()) {
      if (root->persistent()) continue;
      std::vector<sl::Label*> labels;
      root->getAllInChildren(labels, true);
      for (sl::Label* l : labels) {
        if (!allowed.allows(l->text())) {
          ADD_FAILURE() << GetParam() << ", " << where << ": \"" << l->text() << "\" at " << path(l->object());
        }
      }
    }
    if (const auto& toast = engine().platform().toast(); toast && !allowed.allows(toast->text)) {
      ADD_FAILURE() << GetParam() << ", " << where << ": toast \"" << toast->text << "\"";
    }
  }
  static std::string path(const sl::Object& o) {
    return o.parent() ? path(*o.parent()) + "/" + o.name() : o.name();
  }
};

TEST_P(EveryText, FirstStartFromSplashToGarage) {
  start("");
  frames(2);
  check("splash");
  seconds(4.5);
  ASSERT_EQ(engine().scenes().currentName(), "Garage");
  check("garage, first start");
}

TEST_P(EveryText, GarageVehiclesDialogsAndPaintShop) {
  start("Garage", [] {
    sl::prefs().setInt(keys::FromSplash, 0);
    sl::prefs().setInt(keys::FirstAttempt, 1);
    sl::prefs().setInt(keys::PolicyTut, 1);
    sl::prefs().setInt(keys::Login, 1);
    sl::prefs().setInt(keys::Earning, 10000);
  });
  seconds(1.0);
  check("garage");
  ASSERT_TRUE(press("claimButton"));  // today's reward is over the garage
  ASSERT_TRUE(press("ClaimComplete"));
  seconds(3.0);
  for (int i = 1; i < 5; ++i) {
    ASSERT_TRUE(press("RightBtn")) << i;
    frames(2);
    check("garage, vehicle " + std::to_string(i + 1));
  }
  ASSERT_TRUE(press("Buybtn"));
  frames(2);
  check("garage, purchase dialog");
  ASSERT_TRUE(press("UnlockNO"));
  ASSERT_TRUE(press("PaintShop"));
  frames(2);
  check("paint shop");
}

TEST_P(EveryText, LevelList) {
  start("LevelSelection", [] { sl::prefs().setInt(keys::UnlockedLevel, 30); });
  seconds(1.5);  // the opening slide to the frontier's page
  for (int n = 0; n < 30; n += 7) {
    // The page with the level comes first, as the player turns it.
    const int page = n / 5;
    for (int turns = 0; turns < 6 && game::LevelSelection::instance->count != page; ++turns) {
      ASSERT_TRUE(press(game::LevelSelection::instance->count > page ? "Leftbtn" : "rightbtn"));
      seconds(1.5);
    }
    ASSERT_TRUE(press("LevelBtns" + std::to_string(n)));
    seconds(4.0);
    check("level list, level " + std::to_string(n + 1));
  }
}

TEST_P(EveryText, DrivingPauseAndResults) {
  start("GamePlay", [] { sl::prefs().setInt(keys::Level, 2); });
  seconds(1.0);
  check("gameplay opening");
  game::GameManager& gm = *game::GameManager::instance;
  gm.PauseDialoge->setActive(true);
  frames(2);
  check("pause");
  gm.PauseDialoge->setActive(false);
  gm.gameOver = gm.IsComplete = gm.IsOver = true;
  gm.mytime = 20.0f;
  gm.EndTime_GameOver = 30.0f;
  gm.LevelComplete->setActive(true);
  seconds(8.0);
  check("level complete");
  gm.LevelComplete->setActive(false);
  gm.LevelFailed->setActive(true);
  seconds(2.0);
  check("level failed");
  // A full disk.
  engine().install<sl::StoreSystem>().savingFailed(sl::StoreSystem::Saver::Files, "no space");
  ASSERT_TRUE(engine().platform().toast());
  check("cannot save notice");
}

TEST_P(EveryText, ReplayViewer) {
  start("GhostReplay", [] { sl::prefs().setInt(keys::Level, 4); });
  frames(3);
  check("replay viewer without a run");
  // The viewer's own texts with a run to show, in every camera.
  std::vector<game::GhostShot> body(30, game::GhostShot(0.0f, glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0)));
  std::vector<game::GhostSetFile> files{{game::ghostBodyFile(dataDir(), "GhostBuggy", 4), {}}};
  game::writeGhostList(body, files[0].bytes);
  ASSERT_TRUE(game::writeGhostSet(game::ghostSetManifest(dataDir(), "GhostBuggy", 4), files));
  start("GhostReplay", [] { sl::prefs().setInt(keys::Level, 4); });
  frames(3);
  for (int view = 0; view < 3; ++view) {
    check("replay viewer, camera " + std::to_string(view));
    ASSERT_TRUE(press("NextView"));
    ASSERT_TRUE(press("PauseToggle"));
    frames(2);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryText,
                         ::testing::Values("English", "Spanish", "French", "German", "Russian"),
                         [](const auto& info) { return info.param; });

}  // namespace
