#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace game {

// One body texture a vehicle offers: its caption and the texture name the
// renderer knows ("" for plain paint).
struct BodyTexture {
  std::string label;
  std::string texture;
};

// The paint shop's scene data (assets/paint.json): one colour list for
// every vehicle, and each vehicle's body textures.
struct PaintSettings {
  std::vector<glm::vec4> Colors;
  std::vector<std::vector<BodyTexture>> textures;  // per vehicle index

  // Vehicle i's textures; a vehicle without its own list uses the first.
  const std::vector<BodyTexture>& texturesOf(int vehicle) const;
  std::vector<std::string> textureNames(int vehicle) const;
};

// Parses the file's JSON; on a problem logs a line naming the file and field
// and returns the built-in defaults, so the garage always has paint.
PaintSettings parsePaintSettings(const nlohmann::json& j, const std::string& file);
PaintSettings defaultPaintSettings();
// assets/paint.json, read once.
const PaintSettings& paintSettings();

}  // namespace game
