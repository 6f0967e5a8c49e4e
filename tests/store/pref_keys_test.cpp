/*
 * Compares the pref keys, both those built from numbers and the fixed ones, with the literal texts
 * expected in the store.
 */
#include "game/progress/pref_keys.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Saved games depend on the exact texts; the irregular ones are the traps.
TEST(PrefKeys, TextsAreExact) {
  // Some numbers sit inside the text, as in "Car2Color5", and some fixed keys start in lower case,
  // as "login" does. The fixed keys are wrapped in std::string to fit the pair's first type.
  const std::pair<std::string, std::string_view> cases[] = {
      {keys::StarsIn(3), "StarsIn3"},
      {keys::StarsIn(30), "StarsIn30"},
      {keys::TimeInMission(1), "TimeInMission1"},
      {keys::LastTimeInMission(12), "LastTimeInMission12"},
      {keys::HighPoint(3), "HighPoint3"},
      {keys::Highscore(7), "Highscore7"},
      {keys::Car(0), "Car0"},
      {keys::Car(3), "Car3"},
      {keys::CarColor(2, 5), "Car2Color5"},
      {keys::CarColor(10, 0), "Car10Color0"},
      {keys::CarColorIndex(4), "Car4ColorIndex"},
      {keys::PaintCarTexture(1), "PaintCar1Texture"},
      {std::string(keys::LastStoredEar), "LastStoredEar"},
      {std::string(keys::DailyReward), "dailyReward"},
      {std::string(keys::IsLanguageSelected), "isLanguageSelected"},
      {std::string(keys::Login), "login"},
      {std::string(keys::PlayerName), "playerName"},
      {std::string(keys::ClickChange), "ClickChange"},
      {std::string(keys::MusicChange), "MusicChange"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports each wrong key.
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

}  // namespace
}  // namespace game
