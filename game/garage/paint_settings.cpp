/*
 * Supplies the colour list and the per-vehicle texture lists, read from JSON or built in. Parsing
 * is all or nothing: the first bad entry discards what was read and returns the complete default
 * set, so file values and defaults are never mixed. Parsed settings therefore hold at least one
 * colour and one texture list, and no texture list in them is empty. paintSettings() parses on
 * first use and keeps the result for the rest of the run.
 */
#include "game/garage/paint_settings.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {
namespace {

const std::vector<BodyTexture>& plainOnly() {
  // Static, because texturesOf hands out a reference to it that must outlive the call.
  static const std::vector<BodyTexture> plain{{"PLAIN", ""}};
  return plain;
}

bool readColor(const nlohmann::json& v, glm::vec4& out) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  // Alpha starts at 1, so a colour of three numbers comes out opaque: [0.2, 0.4, 0.6] gives (0.2,
  // 0.4, 0.6, 1).
  float c[4] = {1, 1, 1, 1};
  for (size_t k = 0; k < v.size(); ++k) {
    if (!v[k].is_number()) return false;
    const float f = v[k].get<float>();
    if (!std::isfinite(f) || f < 0.0f || f > 1.0f) return false;
    c[k] = f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace

const std::vector<BodyTexture>& PaintSettings::texturesOf(int vehicle) const {
  // With lists for vehicles 0 and 1, vehicle 5 gets vehicle 0's list, and so does -1. An empty
  // list is passed over too, so callers can rely on entry 0 being there.
  if (vehicle >= 0 && static_cast<size_t>(vehicle) < textures.size() && !textures[static_cast<size_t>(vehicle)].empty()) {
    return textures[static_cast<size_t>(vehicle)];
  }
  if (!textures.empty() && !textures.front().empty()) return textures.front();
  return plainOnly();
}

std::vector<std::string> PaintSettings::textureNames(int vehicle) const {
  std::vector<std::string> names;
  for (const BodyTexture& t : texturesOf(vehicle)) names.push_back(t.texture);
  return names;
}

PaintSettings defaultPaintSettings() {
  PaintSettings p;
  p.Colors = {{0.98f, 0.42f, 0.06f, 1.0f}, {0.86f, 0.10f, 0.12f, 1.0f}, {0.10f, 0.38f, 0.92f, 1.0f},
              {0.14f, 0.70f, 0.24f, 1.0f}, {0.96f, 0.82f, 0.10f, 1.0f}, {0.95f, 0.95f, 0.95f, 1.0f},
              {0.10f, 0.10f, 0.12f, 1.0f}, {0.60f, 0.20f, 0.80f, 1.0f}};
  p.textures = {{{"PLAIN", ""}, {"STRIPES", "stripes"}, {"CHECKS", "checker"}, {"DOTS", "dots"}}};
  return p;
}

PaintSettings parsePaintSettings(const nlohmann::json& j, const std::string& file) {
  sl::JsonReader r(j, file);
  PaintSettings p;
  // Logs the reason and returns the defaults, so that each check can end the parse in a single
  // return statement.
  auto bad = [&](const std::string& why) {
    sl::log::error(why + "; using the built-in paint");
    return defaultPaintSettings();
  };
  const nlohmann::json* colors = r.array("colors");
  if (!r.ok()) return bad(r.error());
  for (size_t i = 0; i < colors->size(); ++i) {
    glm::vec4 c;
    if (!readColor((*colors)[i], c)) return bad(file + ": colors[" + std::to_string(i) + "] must be 3 or 4 numbers in 0..1");
    p.Colors.push_back(c);
  }
  if (p.Colors.empty()) return bad(file + ": colors must not be empty");
  const nlohmann::json* lists = r.array("bodyTextures");
  if (!r.ok()) return bad(r.error());
  for (size_t i = 0; i < lists->size(); ++i) {
    const nlohmann::json& list = (*lists)[i];
    const std::string where = "bodyTextures[" + std::to_string(i) + "]";
    if (!list.is_array() || list.empty()) return bad(file + ": " + where + " must be a list of textures");
    std::vector<BodyTexture> ts;
    for (size_t k = 0; k < list.size(); ++k) {
      // The position goes into the reader's name, so a fault in the third texture of the second
      // list is reported under bodyTextures[1][2].
      sl::JsonReader e(list[k], file + ": " + where + "[" + std::to_string(k) + "]");
      BodyTexture t{e.string("label"), e.string("texture")};
      if (!e.ok()) return bad(e.error());
      ts.push_back(std::move(t));
    }
    p.textures.push_back(std::move(ts));
  }
  if (p.textures.empty()) return bad(file + ": bodyTextures must not be empty");
  return p;
}

const PaintSettings& paintSettings() {
  static const PaintSettings settings = [] {
    auto j = sl::Assets::loadJson("paint.json");
    return j ? parsePaintSettings(*j, "paint.json") : defaultPaintSettings();
  }();
  return settings;
}

}  // namespace game
