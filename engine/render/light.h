#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/live_list.h"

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

// A cone of light along its object's forward (+z): a car's headlights. It
// lights only scenes whose Environment turns spot lights up (night), and
// only at the quality levels that allow them, so no pixel of a day course
// pays for it; the renderer takes the live one nearest the camera.
class SpotLight : public Component {
 public:
  ~SpotLight() override;
  const glm::vec3& color() const { return color_; }
  void setColor(const glm::vec3& color) { color_ = color; }
  float intensity() const { return intensity_; }
  void setIntensity(float intensity) { intensity_ = intensity; }
  // Metres; the light fades out towards it.
  float range() const { return range_; }
  void setRange(float range) { range_ = range; }
  // Half-angles in degrees: full light inside `inner`, none past `outer`.
  float inner() const { return inner_; }
  float outer() const { return outer_; }
  void setCone(float inner, float outer) {
    inner_ = inner;
    outer_ = outer;
  }
  glm::vec3 direction() const { return object().forward(); }

  // Every spot light that is active and enabled now.
  static const std::vector<SpotLight*>& live();
  void onEnable() override;
  void onDisable() override;

 private:
  glm::vec3 color_{1.0f, 0.95f, 0.82f};
  float intensity_ = 1.0f;
  float range_ = 45.0f;
  float inner_ = 14.0f;
  float outer_ = 30.0f;
  size_t liveIndex_ = kNotListed;
};

// A silhouette on the horizon drawn by the sky, so the world does not end
// at the fog: it costs no geometry and never moves closer.
enum class Skyline { None, Hills, Mountains, Dunes, City };

// A scene's sky, ambient light and fog. The renderer uses the first live
// one; scenes without one get the defaults below.
struct SkySettings {
  glm::vec3 zenith{0.24f, 0.48f, 0.86f};
  glm::vec3 horizon{0.72f, 0.84f, 0.96f};
  glm::vec3 ground{0.42f, 0.46f, 0.44f};
  // A soft sun disc in the sky, towards the light.
  bool sunDisc = true;
  // Night: a moon towards the light instead, and stars (0 none .. 1 many).
  bool moonDisc = false;
  float stars = 0.0f;
  Skyline skyline = Skyline::None;
  glm::vec3 skylineColor{0.42f, 0.52f, 0.58f};
  float skylineHeight = 0.05f;  // of the view ray's rise at its tallest
  // Lit windows in a city skyline (0 dark .. 1 many).
  float windows = 0.0f;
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
  // How strongly spot lights (headlights) shine here; 0 leaves them dark.
  float spotLights = 0.0f;
};

}  // namespace sl
