/*
 * Turns the JSON of one course into a CourseDesc, or into an error text that names the file and
 * the entry or field at fault. parseCourse reads the top-level fields first, then hands the
 * entries of the two arrays to parsePiece and parseItem, and last checks rules that span several
 * entries. Field reads go through an sl::JsonReader, with Checker adding the range limits. Reads
 * carry on after a failure, and the reader's state is tested before the results are relied on.
 */
#include "game/courses/course_desc.h"

#include <cmath>

#include "engine/platform/assets.h"

namespace game {
namespace {

struct PieceName {
  const char* name;
  CoursePiece::Kind kind;
};
// The spellings accepted in a course file, matched exactly and with case. A new kind needs a row
// here and a case in parsePiece, or its fields stay unread.
constexpr PieceName kPieces[] = {
    {"straight", CoursePiece::Kind::Straight}, {"curve", CoursePiece::Kind::Curve},
    {"bank", CoursePiece::Kind::Bank},         {"slope", CoursePiece::Kind::Slope},
    {"hill", CoursePiece::Kind::Hill},         {"ramp", CoursePiece::Kind::Ramp},
    {"gap", CoursePiece::Kind::Gap},           {"bridge", CoursePiece::Kind::Bridge},
};

struct ItemName {
  const char* name;
  CourseItem::Kind kind;
};
constexpr ItemName kItems[] = {
    {"coins", CourseItem::Kind::Coins},          {"time", CourseItem::Kind::Time},
    {"nitro", CourseItem::Kind::Nitro},          {"checkpoint", CourseItem::Kind::CheckPoint},
    {"respawn", CourseItem::Kind::Respawn},      {"boost", CourseItem::Kind::Boost},
    {"boxes", CourseItem::Kind::Boxes},          {"spinner", CourseItem::Kind::Spinner},
};

// Checks a field's value once it was read; the first failure wins.
class Checker {
 public:
  // Keeps references to the reader and the JSON, so both must outlive the checker. The text in
  // where opens the range messages, for example "pieces[2]" after the file name.
  Checker(sl::JsonReader& r, const nlohmann::json& j, std::string where) : r_(r), j_(j), where_(std::move(where)) {}

  float number(const char* field, float lo, float hi) {
    float v = r_.number(field);
    range(field, v, lo, hi);
    return v;
  }
  // The comparison is made in float, which holds whole numbers exactly up to 16777216, well above
  // the largest limit used here.
  int integer(const char* field, int lo, int hi) {
    int v = r_.integer(field);
    range(field, static_cast<float>(v), static_cast<float>(lo), static_cast<float>(hi));
    return v;
  }
  // The fallback is returned without a range check, so it may lie outside lo to hi. A field that
  // is present must meet the limits.
  float optNumber(const char* field, float fallback, float lo, float hi) {
    return j_.is_object() && j_.contains(field) ? number(field, lo, hi) : fallback;
  }
  int optInteger(const char* field, int fallback, int lo, int hi) {
    return j_.is_object() && j_.contains(field) ? integer(field, lo, hi) : fallback;
  }
  void range(const char* field, float v, float lo, float hi) {
    // After a failed read v is no real value, and judging it would add a misleading range
    // complaint.
    if (!r_.ok()) return;
    // Both comparisons are false for NaN, so isfinite is what rejects it. The limits themselves
    // are allowed.
    if (!std::isfinite(v) || v < lo || v > hi) {
      r_.fail(where_ + ": field \"" + field + "\" is " + fmt(v) + ", outside " + fmt(lo) + " to " + fmt(hi));
    }
  }
  // Trims the six decimals of std::to_string: 35.000000 becomes "35" and 0.500000 becomes "0.5".
  // Stopping at the dot keeps the zeros of whole numbers, so 100.000000 gives "100", not "1". Text
  // without a dot, such as "inf", is left alone.
  static std::string fmt(float v) {
    std::string s = std::to_string(v);
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
      bool dot = s.back() == '.';
      s.pop_back();
      if (dot) break;
    }
    return s;
  }

 private:
  sl::JsonReader& r_;
  const nlohmann::json& j_;
  std::string where_;
};

constexpr float kMinWidth = 3.0f, kMaxWidth = 30.0f;

// Fills p from one entry of "pieces". On false, error is set and p may be half filled, so the
// caller must discard it.
bool parsePiece(const nlohmann::json& j, const std::string& where, CoursePiece& p, std::string& error) {
  sl::JsonReader r(j, where);
  Checker c(r, j, where);
  std::string name = r.string("piece");
  // Tested before the lookup, or a missing name would be reported as an unknown piece.
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  bool known = false;
  for (const PieceName& n : kPieces) {
    if (name == n.name) {
      p.kind = n.kind;
      known = true;
    }
  }
  if (!known) {
    error = where + ": unknown piece \"" + name + "\"";
    return false;
  }
  using K = CoursePiece::Kind;
  switch (p.kind) {
    case K::Straight: p.length = c.number("length", 1, 2000); break;
    case K::Bank:
      // A bank is a curve with one more field, so it falls through to read radius, angle and turn
      // as well.
      p.bank = c.number("bank", 0, 35);
      [[fallthrough]];
    case K::Curve: {
      p.radius = c.number("radius", 10, 1000);
      p.angle = c.number("angle", 1, 360);
      std::string turn = r.string("turn");
      // The ok() test keeps a missing or mistyped turn from also being reported as a wrong word.
      if (r.ok() && turn != "left" && turn != "right") {
        r.fail(where + ": field \"turn\" must be \"left\" or \"right\"");
      }
      p.right = turn == "right";
      break;
    }
    case K::Slope:
      p.length = c.number("length", 10, 1000);
      p.height = c.number("height", -60, 60);
      break;
    case K::Hill:
      p.length = c.number("length", 20, 1000);
      p.height = c.number("height", -20, 20);
      break;
    case K::Ramp:
      p.length = c.number("length", 4, 60);
      p.height = c.number("height", 0.5f, 8);
      break;
    case K::Gap:
      p.length = c.number("length", 2, 60);
      p.drop = c.optNumber("drop", 0.0f, -4, 20);
      break;
    case K::Bridge:
      p.length = c.number("length", 5, 1000);
      p.width = c.number("width", kMinWidth, kMaxWidth);
      break;
  }
  // A bridge had to state its width above. For the other kinds 0 means that none was given, which
  // no stated width can be mistaken for, as those start at kMinWidth.
  if (p.kind != K::Bridge) p.width = c.optNumber("width", 0.0f, kMinWidth, kMaxWidth);
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  return true;
}

// Works like parsePiece, for one entry of "items". Kinds other than coins and boxes leave count
// and spacing at their CourseItem defaults.
bool parseItem(const nlohmann::json& j, const std::string& where, CourseItem& it, std::string& error) {
  sl::JsonReader r(j, where);
  Checker c(r, j, where);
  std::string name = r.string("item");
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  bool known = false;
  for (const ItemName& n : kItems) {
    if (name == n.name) {
      it.kind = n.kind;
      known = true;
    }
  }
  if (!known) {
    error = where + ": unknown item \"" + name + "\"";
    return false;
  }
  it.at = c.number("at", 0, 1e5f);
  it.offset = c.optNumber("offset", 0.0f, -60, 60);
  if (it.kind == CourseItem::Kind::Coins) {
    it.count = c.integer("count", 1, 100);
    it.spacing = c.optNumber("spacing", 4.0f, 1, 50);
  } else if (it.kind == CourseItem::Kind::Boxes) {
    it.count = c.optInteger("count", 3, 1, 10);
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  return true;
}

}  // namespace

// Sums the coins, not the coin items: two rows with counts of 5 and 7 give 12.
int CourseDesc::placedCoins() const {
  int n = 0;
  for (const CourseItem& it : items) {
    if (it.kind == CourseItem::Kind::Coins) n += it.count;
  }
  return n;
}

std::optional<CourseDesc> parseCourse(const nlohmann::json& j, const std::string& file, std::string& error) {
  CourseDesc d;
  d.file = file;
  sl::JsonReader r(j, file);
  Checker c(r, j, file);
  d.LevelNo = r.string("LevelNo");
  d.LevelTime = c.number("LevelTime", 1, 3600);
  d.NoOfCoins = c.integer("NoOfCoins", 0, 10000);
  if (const nlohmann::json* speeds = r.array("Earn_speed"); speeds && r.ok()) {
    if (speeds->size() != 3) {
      r.fail(file + ": field \"Earn_speed\" must have 3 entries, not " + std::to_string(speeds->size()));
    } else {
      for (size_t i = 0; i < 3 && r.ok(); ++i) {
        const nlohmann::json& v = (*speeds)[i];
        // Tested as long long before the narrowing to int below. A number written as 50.0 is a
        // float in JSON and is refused, while 50 passes.
        if (!v.is_number_integer() || v.get<long long>() <= 0 || v.get<long long>() > 1000000) {
          r.fail(file + ": Earn_speed[" + std::to_string(i) + "] must be a positive whole number");
        } else {
          d.Earn_speed[i] = v.get<int>();
        }
      }
    }
  }
  d.Level1stRunEarning = c.integer("Level1stRunEarning", 0, 1000000);
  d.Level2StarEarning = c.integer("Level2StarEarning", 0, 1000000);
  d.Level1StarEarning = c.integer("Level1StarEarning", 0, 1000000);
  d.LevelBasicEarning = c.integer("LevelBasicEarning", 0, 1000000);
  d.mission = r.string("mission");
  d.bestTime = c.number("bestTime", 1, 3600);
  d.clock = r.boolean("clock");
  // The look is the theme file's business: a name it lacks is drawn in
  // its first theme, with a log line, when the course is built.
  d.theme = r.string("theme");
  d.width = c.number("width", kMinWidth, kMaxWidth);
  const nlohmann::json* pieces = r.array("pieces");
  const nlohmann::json* items = r.array("items");
  // Both array pointers are dereferenced from here on, so a failed read has to leave first.
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  if (pieces->empty()) {
    error = file + ": field \"pieces\" is empty";
    return std::nullopt;
  }
  // Far beyond any course worth driving; a bigger file is a mistake or an
  // attack, and would only stall the level's start.
  if (pieces->size() > kMaxPieces || items->size() > kMaxItems) {
    error = file + ": " + (pieces->size() > kMaxPieces ? "field \"pieces\" has " + std::to_string(pieces->size()) +
                                                          " entries, more than " + std::to_string(kMaxPieces)
                                                    : "field \"items\" has " + std::to_string(items->size()) +
                                                          " entries, more than " + std::to_string(kMaxItems));
    return std::nullopt;
  }
  for (size_t i = 0; i < pieces->size(); ++i) {
    CoursePiece p;
    if (!parsePiece((*pieces)[i], file + ": pieces[" + std::to_string(i) + "]", p, error)) return std::nullopt;
    d.pieces.push_back(p);
  }
  for (size_t i = 0; i < items->size(); ++i) {
    CourseItem it;
    if (!parseItem((*items)[i], file + ": items[" + std::to_string(i) + "]", it, error)) return std::nullopt;
    d.items.push_back(it);
  }
  // A vehicle has to rest level at the start and needs a run-up.
  const CoursePiece& first = d.pieces.front();
  // A length of exactly 20 passes; 19.5 does not.
  if (first.kind != CoursePiece::Kind::Straight || first.length < 20.0f) {
    error = file + ": pieces[0]: the course must start with a straight of at least 20 m";
    return std::nullopt;
  }
  // Ramps and gaps must come in pairs: straight, ramp, gap, straight passes, while straight, ramp,
  // straight fails at pieces[1].
  for (size_t i = 0; i < d.pieces.size(); ++i) {
    const bool ramp = d.pieces[i].kind == CoursePiece::Kind::Ramp;
    const bool nextGap = i + 1 < d.pieces.size() && d.pieces[i + 1].kind == CoursePiece::Kind::Gap;
    const bool gap = d.pieces[i].kind == CoursePiece::Kind::Gap;
    const bool prevRamp = i > 0 && d.pieces[i - 1].kind == CoursePiece::Kind::Ramp;
    // True just for a ramp without a gap behind it. A ramp as the last piece fails here too,
    // because nextGap is false when there is no next piece.
    if (ramp != nextGap && ramp) {
      error = file + ": pieces[" + std::to_string(i) + "]: a ramp must be followed by a gap";
      return std::nullopt;
    }
    if (gap && !prevRamp) {
      error = file + ": pieces[" + std::to_string(i) + "]: a gap must follow a ramp";
      return std::nullopt;
    }
  }
  // The pairing loop lets a closing ramp and gap through, so the missing landing is caught here.
  if (d.pieces.back().kind == CoursePiece::Kind::Gap) {
    error = file + ": pieces[" + std::to_string(d.pieces.size() - 1) + "]: the course cannot end in a gap";
    return std::nullopt;
  }
  // The stated total must equal the coins laid out, so changing a coin row's count means changing
  // NoOfCoins as well.
  if (d.placedCoins() != d.NoOfCoins) {
    error = file + ": field \"NoOfCoins\" is " + std::to_string(d.NoOfCoins) + " but the items place " +
            std::to_string(d.placedCoins()) + " coins";
    return std::nullopt;
  }
  return d;
}

}  // namespace game
