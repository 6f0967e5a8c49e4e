#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

// The sun: a directional light shining along its object's forward (+z).
// The renderer uses the first live one; with none it uses a default sun.
class Light : public Component {
 public:
  const glm::vec3& color() const { return color_; }
  void setColor(const glm::vec3& color) { color_ = color; }
  float intensity() const { return intensity_; }
  void setIntensity(float intensity) { intensity_ = intensity; }
  // Shadows are drawn only at HIGH quality, and only for a light that casts.
  bool shadows() const { return shadows_; }
  void setShadows(bool on) { shadows_ = on; }

  glm::vec3 direction() const { return object().forward(); }

 private:
  glm::vec3 color_{1.0f, 0.96f, 0.88f};
  float intensity_ = 1.0f;
  bool shadows_ = true;
};

// A scene's sky, ambient light and fog. The renderer uses the first live
// one; scenes without one get the defaults below.
struct SkySettings {
  glm::vec3 zenith{0.24f, 0.48f, 0.86f};
  glm::vec3 horizon{0.72f, 0.84f, 0.96f};
  glm::vec3 ground{0.42f, 0.46f, 0.44f};
  // A soft sun disc in the sky, towards the light.
  bool sunDisc = true;
};

struct FogSettings {
  bool enabled = true;
  glm::vec3 color{0.72f, 0.84f, 0.96f};
  // Linear fog between these distances from the camera.
  float start = 80.0f;
  float end = 420.0f;
};

class Environment : public Component {
 public:
  SkySettings sky;
  FogSettings fog;
  glm::vec3 ambient{0.42f, 0.46f, 0.54f};
};

}  // namespace sl
