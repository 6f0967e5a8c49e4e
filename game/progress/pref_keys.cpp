/*
 * Builds the numbered store keys. Each function fixes the wording and order of one key and leaves
 * the joining to join(), nested where a key holds several numbers.
 */
#include "game/progress/pref_keys.h"

namespace game::keys {
namespace {

// Plain decimal, no padding, no separator: the saved games depend on it.
std::string join(std::string_view prefix, int number, std::string_view suffix = {}) {
  std::string key(prefix);
  key += std::to_string(number);
  key += suffix;
  return key;
}

}  // namespace

std::string StarsIn(int n) { return join("StarsIn", n); }
std::string TimeInMission(int n) { return join("TimeInMission", n); }
std::string LastTimeInMission(int n) { return join("LastTimeInMission", n); }
std::string HighPoint(int n) { return join("HighPoint", n); }
std::string Highscore(int n) { return join("Highscore", n); }

// Built from the inside out: SplitBest(3, 0, 2) goes from SplitBest3Car to SplitBest3Car0Cp to
// SplitBest3Car0Cp2. The words between the numbers keep level 1 with car 11 apart from level 11
// with car 1.
std::string SplitBest(int n, int i, int k) { return join(join(join("SplitBest", n, "Car"), i, "Cp"), k); }
std::string SplitBestFinish(int n, int i) { return join(join("SplitBest", n, "Car"), i, "Finish"); }

std::string Car(int i) { return join("Car", i); }
std::string CarColor(int i, int j) { return join(join("Car", i, "Color"), j); }
std::string CarColorIndex(int i) { return join("Car", i, "ColorIndex"); }
std::string PaintCarTexture(int i) { return join("PaintCar", i, "Texture"); }

}  // namespace game::keys
