#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/light.h"

namespace game {

// How a course theme looks, read from assets/themes.json: colours, sky,
// fog, sun, the scenery beside the road and on the horizon, street lamps.
struct CourseTheme {
  enum class Scenery { Trees, Cacti, SnowyTrees, City };

  std::string name = "meadow";
  glm::vec4 ground{0.36f, 0.62f, 0.30f, 1};
  std::string groundTexture = "grass";
  glm::vec4 crown{0.22f, 0.55f, 0.22f, 1};
  glm::vec4 trunk{0.45f, 0.30f, 0.18f, 1};
  glm::vec4 rock{0.55f, 0.55f, 0.58f, 1};
  glm::vec4 deck{0.62f, 0.64f, 0.68f, 1};
  glm::vec4 water{0.20f, 0.42f, 0.58f, 1};
  Scenery scenery = Scenery::Trees;
  sl::SkySettings sky;
  sl::FogSettings fog;
  glm::vec3 ambient{0.42f, 0.46f, 0.54f};
  glm::vec3 sunColor{1.0f, 0.96f, 0.88f};
  float sunIntensity = 1.0f;
  float sunPitch = 50.0f;  // degrees below the horizon the light looks
  float sunYaw = -30.0f;
  float lampSpacing = 0.0f;  // metres between street lamps; 0 for none
  float lights = 0.0f;       // headlight and lamp strength; 0 leaves them off

  // The theme a course names; an unknown one logs a line (naming `where`,
  // the course file) and is drawn as the first theme of the file.
  static const CourseTheme& named(const std::string& name, const std::string& where = {});

  // One entry of the file over the built-in look: a field that is missing
  // keeps the default, one that is wrong logs a line and keeps it too.
  static CourseTheme read(const nlohmann::json& j, const std::string& name, const std::string& where);
};

}  // namespace game
