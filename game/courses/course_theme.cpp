/*
 * Turns the theme list of a JSON file into CourseTheme values and hands them out by name. The
 * first lookup loads the list, once for the whole program; each entry is read over the built-in
 * look, with wrong fields logged and left out. Lookups return references into that shared table,
 * so its themes must stay put after loading. An unknown name gets a stored copy of the first
 * theme, so a caller receives something to draw with either way.
 */
#include "game/courses/course_theme.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {
namespace {

constexpr const char* kFile = "themes.json";

// Lenient field readers: a bad value is logged and the default kept, so one
// typo in the look never stops a course from being played.
struct Fields {
  // Held by reference: the JSON must outlive this reader and those made from it by sub().
  const nlohmann::json& j;
  std::string where;

  // A missing field gives null, which the readers take as "keep the default" without logging; only
  // a field that is present but wrong reaches bad().
  const nlohmann::json* find(const char* field) const {
    auto it = j.find(field);
    return it == j.end() ? nullptr : &*it;
  }
  void bad(const char* field, const char* what) const {
    sl::log::warning(where + ": field \"" + field + "\" must be " + what + "; the default is used");
  }
  // Both ends of the range are allowed. `out` is written only after the checks pass, so it must
  // hold its default beforehand.
  void number(const char* field, float& out, float lo, float hi) const {
    const nlohmann::json* v = find(field);
    if (!v) return;
    if (!v->is_number() || v->get<double>() < lo || v->get<double>() > hi) {
      char range[64];
      std::snprintf(range, sizeof range, "a number from %g to %g", lo, hi);
      bad(field, range);
      return;
    }
    out = v->get<float>();
  }
  void color(const char* field, glm::vec3& out) const {
    const nlohmann::json* v = find(field);
    if (!v) return;
    bool ok = v->is_array() && v->size() == 3;
    // The size is checked first, so the indexing stays in bounds, and the loop stops at the first
    // bad channel. Values above 1 are accepted, up to 4.
    for (size_t i = 0; ok && i < 3; ++i) ok = (*v)[i].is_number() && (*v)[i].get<double>() >= 0 && (*v)[i].get<double>() <= 4;
    if (!ok) {
      bad(field, "three numbers from 0 to 4 (red, green, blue)");
      return;
    }
    out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
  }
  // Only red, green and blue come from the file; alpha keeps its default. After a bad value `c` is
  // unchanged, so `out` is too.
  void color(const char* field, glm::vec4& out) const {
    glm::vec3 c(out);
    color(field, c);
    out = glm::vec4(c, out.a);
  }
  void flag(const char* field, bool& out) const {
    const nlohmann::json* v = find(field);
    if (!v) return;
    if (!v->is_boolean()) return bad(field, "true or false");
    out = v->get<bool>();
  }
  template <class T>
  void choice(const char* field, T& out, std::initializer_list<std::pair<const char*, T>> names) const {
    const nlohmann::json* v = find(field);
    if (!v) return;
    if (v->is_string()) {
      for (const auto& [name, value] : names) {
        if (*v == name) {
          out = value;
          return;
        }
      }
    }
    // Reached by a value that is no string as well as by an unknown name; the message lists the
    // accepted names.
    std::string list;
    for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
    bad(field, ("one of " + list).c_str());
  }
  void text(const char* field, std::string& out) const {
    const nlohmann::json* v = find(field);
    if (!v) return;
    if (!v->is_string() || v->get<std::string>().empty()) return bad(field, "a texture name");
    out = v->get<std::string>();
  }
  Fields sub(const char* field) const {
    // Static because the returned reader keeps a reference to it. A missing or wrong section reads
    // as an empty object, so its fields all keep their defaults.
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json* v = find(field);
    if (v && !v->is_object()) bad(field, "an object");
    return Fields{v && v->is_object() ? *v : empty, where + ": " + field};
  }
};

struct Table {
  std::vector<CourseTheme> themes;
  std::map<std::string, std::unique_ptr<CourseTheme>> unknown;  // fallbacks handed out, by name
  // Guards `unknown`, which grows during lookups; `themes` is filled once, before table() first
  // returns.
  std::mutex mutex;
};

Table& table() {
  static Table t;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    Table& out = t;
    if (auto j = sl::Assets::loadJson(kFile)) {
      auto it = j->find("themes");
      if (it == j->end() || !it->is_array()) {
        sl::log::error(std::string(kFile) + ": field \"themes\" must be a list of themes");
      } else {
        for (size_t i = 0; i < it->size(); ++i) {
          const nlohmann::json& t = (*it)[i];
          const std::string where = std::string(kFile) + ": themes[" + std::to_string(i) + "]";
          if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) {
            sl::log::error(where + ": a theme needs a \"name\"");
            // A nameless entry is skipped but still counts in `i`, so messages give the position
            // in the file, not in `themes`.
            continue;
          }
          out.themes.push_back(CourseTheme::read(t, t["name"].get<std::string>(), where));
        }
      }
    }
    // Logged by the loader; courses still draw, in the built-in look.
    if (out.themes.empty()) out.themes.emplace_back();
  });
  return t;
}

}  // namespace

CourseTheme CourseTheme::read(const nlohmann::json& j, const std::string& name, const std::string& where) {
  CourseTheme t;
  t.name = name;
  const Fields f{j, where};
  f.color("ground", t.ground);
  f.text("groundTexture", t.groundTexture);
  f.color("crown", t.crown);
  f.color("trunk", t.trunk);
  f.color("rock", t.rock);
  f.color("deck", t.deck);
  f.color("water", t.water);
  f.choice<Scenery>("scenery", t.scenery,
                    {{"trees", Scenery::Trees}, {"cacti", Scenery::Cacti}, {"snowyTrees", Scenery::SnowyTrees},
                     {"city", Scenery::City}});
  f.color("ambient", t.ambient);
  f.number("lampSpacing", t.lampSpacing, 0.0f, 500.0f);
  // The range check above lets 5 through, for example; here it becomes 0, so no lamps.
  if (t.lampSpacing > 0.0f && t.lampSpacing < 10.0f) {
    f.bad("lampSpacing", "0 (no lamps) or at least 10 metres");
    t.lampSpacing = 0.0f;
  }
  f.number("lights", t.lights, 0.0f, 4.0f);
  const Fields sky = f.sub("sky");
  sky.color("zenith", t.sky.zenith);
  sky.color("horizon", t.sky.horizon);
  sky.color("ground", t.sky.ground);
  sky.flag("sun", t.sky.sunDisc);
  sky.flag("moon", t.sky.moonDisc);
  sky.number("stars", t.sky.stars, 0.0f, 1.0f);
  sky.choice<sl::Skyline>("skyline", t.sky.skyline,
                          {{"none", sl::Skyline::None}, {"hills", sl::Skyline::Hills},
                           {"mountains", sl::Skyline::Mountains}, {"dunes", sl::Skyline::Dunes},
                           {"city", sl::Skyline::City}});
  sky.color("skylineColor", t.sky.skylineColor);
  sky.number("skylineHeight", t.sky.skylineHeight, 0.0f, 0.5f);
  sky.number("windows", t.sky.windows, 0.0f, 1.0f);
  const Fields fog = f.sub("fog");
  fog.color("color", t.fog.color);
  fog.number("start", t.fog.start, 0.0f, 5000.0f);
  fog.number("end", t.fog.end, 1.0f, 5000.0f);
  // Checked after both are read, since either may come from the file or be a default. A start of
  // 300 with an end of 200 gives an end of 301, so the fog range is never empty or reversed.
  if (t.fog.end <= t.fog.start) {
    fog.bad("end", "beyond \"start\"");
    t.fog.end = t.fog.start + 1.0f;
  }
  // The top-level section with the light's values, apart from the "sun" flag inside "sky", which
  // sets sunDisc.
  const Fields sun = f.sub("sun");
  sun.color("color", t.sunColor);
  sun.number("intensity", t.sunIntensity, 0.0f, 4.0f);
  sun.number("pitch", t.sunPitch, 1.0f, 90.0f);
  sun.number("yaw", t.sunYaw, -360.0f, 360.0f);
  return t;
}

const CourseTheme& CourseTheme::named(const std::string& name, const std::string& where) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  for (const CourseTheme& theme : t.themes) {
    // With duplicate names the first entry in the file wins.
    if (theme.name == name) return theme;
  }
  sl::log::warning((where.empty() ? std::string() : where + ": ") + "theme \"" + name + "\" is not in " + kFile +
                   "; the course is drawn as \"" + t.themes.front().name + "\"");
  auto it = t.unknown.find(name);
  // One copy per unknown name, made on first request and reused after that. Entries are not
  // removed, so the returned reference stays valid. The copy keeps the first theme's own `name`,
  // not the one asked for.
  if (it == t.unknown.end()) it = t.unknown.emplace(name, std::make_unique<CourseTheme>(t.themes.front())).first;
  return *it->second;
}

}  // namespace game
