/*
 * Turns the vehicle list in JSON into checked VehicleModel records. vehicleModels() loads the file
 * on first use and hands it to parseVehicleModels(), which reads each entry through a JsonReader,
 * with an Entry beside it for the range, colour and choice checks. A failure stays in the reader
 * while the remaining fields are read, and is acted on at the end of the entry, so a half-read
 * model never reaches the list.
 */
#include "game/prefabs/vehicle_models.h"

#include <set>

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {
namespace {

constexpr std::string_view kFile = "vehicles.json";

// Borrows the reader and the entry's label by reference, so both must outlive it;
// parseVehicleModels() makes all three afresh for each list entry.
struct Entry {
  sl::JsonReader& r;
  const std::string& where;

  void range(std::string_view field, float v, float lo, float hi) {
    // Written as a negated in-range test so that a NaN, which fails both comparisons, is rejected
    // too. Skipped after an earlier failure, so the first message stands.
    if (r.ok() && !(v >= lo && v <= hi)) {
      r.fail(where + ": field \"" + std::string(field) + "\" must be " + num(lo) + " to " + num(hi));
    }
  }
  static std::string num(float v) {
    std::string s = std::to_string(v);
    // to_string gives six decimals: 0.01 arrives as 0.010000 and is cut to 0.01, while 100.000000
    // is cut to "100." and then loses the point.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  int stat(std::string_view field) {
    int v = r.integer(field);
    range(field, static_cast<float>(v), 0.0f, 100.0f);
    return v;
  }
  float positive(std::string_view field, float hi) {
    float v = r.number(field);
    range(field, v, 0.01f, hi);
    return v;
  }
  glm::vec4 colour(std::string_view field) {
    const nlohmann::json* a = r.array(field);
    // Starts as opaque white, so a list of three numbers leaves alpha at 1.
    glm::vec4 c(1.0f);
    if (!a) return c;
    if (a->size() != 3 && a->size() != 4) {
      r.fail(where + ": field \"" + std::string(field) + "\" must list 3 or 4 numbers");
      return c;
    }
    for (size_t i = 0; i < a->size(); ++i) {
      const auto& v = (*a)[i];
      if (!v.is_number() || v.get<float>() < 0.0f || v.get<float>() > 1.0f) {
        r.fail(where + ": field \"" + std::string(field) + "\" must hold numbers 0 to 1");
        return c;
      }
      c[static_cast<int>(i)] = v.get<float>();
    }
    return c;
  }
  template <class E>
  E choice(std::string_view field, std::initializer_list<std::pair<const char*, E>> options) {
    std::string v = r.string(field);
    for (auto& [name, value] : options) {
      if (v == name) return value;
    }
    if (r.ok()) {
      std::string names;
      for (auto& o : options) names += std::string(names.empty() ? "" : ", ") + o.first;
      r.fail(where + ": field \"" + std::string(field) + "\" is \"" + v + "\", not one of " + names);
    }
    // Only a placeholder after a failure: the caller drops the entry once it finds r.ok() false.
    return options.begin()->second;
  }
};

}  // namespace

std::optional<std::vector<VehicleModel>> parseVehicleModels(const nlohmann::json& j, std::string_view file,
                                                          std::string& error) {
  const std::string f(file);
  sl::JsonReader top(j, f);
  const nlohmann::json* list = top.array("vehicles");
  if (!top.ok()) {
    error = top.error();
    return std::nullopt;
  }
  if (list->empty()) {
    error = f + ": field \"vehicles\" is empty";
    return std::nullopt;
  }
  std::vector<VehicleModel> out;
  std::set<std::string> names, ghosts;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& e = (*list)[i];
    std::string where = f + ": vehicles[" + std::to_string(i) + "]";
    // get<std::string>() throws on another type, so the name joins the label only once it is known
    // to be a string. The reader is built after this, so its own messages carry the name as well.
    if (e.is_object() && e.contains("name") && e["name"].is_string()) where += " \"" + e["name"].get<std::string>() + "\"";
    sl::JsonReader r(e, where);
    Entry in{r, where};
    VehicleModel s;
    s.name = r.string("name");
    s.body = in.choice<VehicleBody>("body", {{"buggy", VehicleBody::Buggy},
                                             {"muscle", VehicleBody::Muscle},
                                             {"truck", VehicleBody::Truck},
                                             {"rally", VehicleBody::Rally},
                                             {"super", VehicleBody::Super}});
    s.price = r.integer("price");
    in.range("price", static_cast<float>(s.price), 0.0f, 1e9f);
    s.stats.speed = in.stat("speed");
    s.stats.acceleration = in.stat("acceleration");
    s.stats.handling = in.stat("handling");
    s.stats.grip = in.stat("grip");
    s.colour = in.colour("colour");
    s.GhostName = r.string("GhostName");
    s.minFOV = r.number("minFOV");
    in.range("minFOV", s.minFOV, 10.0f, 120.0f);
    s.MaxFOV = r.number("MaxFOV");
    // minFOV is the lower bound here, so it has to be read first: with minFOV at 60, MaxFOV may be
    // 60 to 120.
    in.range("MaxFOV", s.MaxFOV, s.minFOV, 120.0f);
    s.IsStart = r.boolean("IsStart");
    s.drive = in.choice<sl::DriveWheels>("drive", {{"rear", sl::DriveWheels::Rear},
                                                   {"front", sl::DriveWheels::Front},
                                                   {"all", sl::DriveWheels::All}});
    s.mass = in.positive("mass", 20000.0f);
    s.length = in.positive("length", 10.0f);
    s.width = in.positive("width", 4.0f);
    s.wheelRadius = in.positive("wheelRadius", 1.5f);
    // These bounds come from the length and width read above: a car 4.2 long and 1.9 wide may have
    // a wheelBase up to 4.2 and a track up to 2.5.
    s.wheelBase = in.positive("wheelBase", s.length);
    s.track = in.positive("track", s.width + 0.6f);
    s.clearance = in.positive("clearance", 2.0f);
    if (r.ok() && s.name.empty()) r.fail(where + ": field \"name\" is empty");
    if (r.ok() && s.GhostName.empty()) r.fail(where + ": field \"GhostName\" is empty");
    // insert() reports false for a value already in the set; the r.ok() before it keeps the names
    // of a failed entry out.
    if (r.ok() && !names.insert(s.name).second) r.fail(where + ": field \"name\" repeats another vehicle's");
    if (r.ok() && !ghosts.insert(s.GhostName).second) {
      r.fail(where + ": field \"GhostName\" repeats another vehicle's (their ghost files would mix)");
    }
    if (!r.ok()) {
      error = r.error();
      return std::nullopt;
    }
    out.push_back(std::move(s));
  }
  return out;
}

const std::vector<VehicleModel>& vehicleModels() {
  // A function-local static runs the lambda once, on the first call. A failure is kept as well:
  // the list then stays empty until the program restarts.
  static const std::vector<VehicleModel> models = [] {
    std::vector<VehicleModel> none;
    auto j = sl::Assets::loadJson(kFile);
    if (!j) return none;
    std::string error;
    auto parsed = parseVehicleModels(*j, kFile, error);
    if (!parsed) {
      sl::log::error("Vehicles not loaded: " + error);
      return none;
    }
    return std::move(*parsed);
  }();
  return models;
}

}  // namespace game
