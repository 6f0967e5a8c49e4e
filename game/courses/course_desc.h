#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

// One track piece of a course file, in driving order.
struct CoursePiece {
  enum class Kind { Straight, Curve, Bank, Slope, Hill, Ramp, Gap, Bridge };
  Kind kind = Kind::Straight;
  float length = 0.0f;  // straight, slope, hill, ramp, gap, bridge (metres along the path)
  float radius = 0.0f;  // curve, bank
  float angle = 0.0f;   // curve, bank: degrees turned
  bool right = false;   // curve, bank: turns right
  float bank = 0.0f;    // bank: degrees the road leans into the turn
  float height = 0.0f;  // slope: rise (negative falls); hill: crest (negative dips); ramp: lip
  float drop = 0.0f;    // gap: landing this much below the road before the ramp
  float width = 0.0f;   // road width; 0 takes the course's
};

// Something placed along the path: `at` metres from the start, `offset`
// metres to the right of the centre line (negative: left).
struct CourseItem {
  enum class Kind { Coins, Time, Nitro, CheckPoint, Respawn, Boost, Boxes, Spinner };
  Kind kind = Kind::Coins;
  float at = 0.0f;
  float offset = 0.0f;
  int count = 1;         // coins in the row, boxes in the stack
  float spacing = 4.0f;  // coins: metres between two
};

// A course file: the catalogue values of the level plus its pieces and items.
struct CourseDesc {
  std::string file;  // "levels/level07.json", for messages
  // Catalogue entry, by the names the level manager uses.
  std::string LevelNo;
  float LevelTime = 0.0f;
  int NoOfCoins = 0;
  std::array<int, 3> Earn_speed{};
  int Level1stRunEarning = 0;
  int Level2StarEarning = 0;
  int Level1StarEarning = 0;
  int LevelBasicEarning = 0;
  // Level list: the mission text and the reference time in seconds.
  std::string mission;
  float bestTime = 0.0f;
  bool clock = false;
  std::string theme;
  float width = 0.0f;
  std::vector<CoursePiece> pieces;
  std::vector<CourseItem> items;

  // Coins the items place.
  int placedCoins() const;
};

// The most pieces and items a course may have.
inline constexpr size_t kMaxPieces = 2000, kMaxItems = 2000;

// Reads and checks a course; on failure `error` names the file, the entry
// and the field, and nothing is returned.
std::optional<CourseDesc> parseCourse(const nlohmann::json& j, const std::string& file, std::string& error);

}  // namespace game
