#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace sl {

// How a surface looks. Shared: every renderer holding the same material
// changes with it (paint, the ghost car's overlap colour, brake lights).
//
// Textures are names: the built-in procedural ones ("checker", "stripes",
// "asphalt", "grass", "noise", "dots") or a PNG/JPEG path under the assets
// folder. An unknown name draws untextured, with one log line.
class Material {
 public:
  Material() = default;
  explicit Material(const glm::vec4& color, std::string texture = {}) : color_(color), texture_(std::move(texture)) {}

  static std::shared_ptr<Material> make(const glm::vec4& color, std::string texture = {}) {
    return std::make_shared<Material>(color, std::move(texture));
  }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  const glm::vec4& color() const { return color_; }
  void setColor(const glm::vec4& color) { color_ = color; }

  const std::string& texture() const { return texture_; }
  void setTexture(std::string texture) { texture_ = std::move(texture); }
  // Texture repeats per uv unit.
  const glm::vec2& textureScale() const { return textureScale_; }
  void setTextureScale(const glm::vec2& scale) { textureScale_ = scale; }

  // Blended with alpha, drawn after the opaque ones, no depth writes.
  bool transparent() const { return transparent_; }
  void setTransparent(bool on) { transparent_ = on; }

  // Light of its own, added after lighting (brake lights, nitro flame, pads).
  const glm::vec3& emissive() const { return emissive_; }
  void setEmissive(const glm::vec3& emissive) { emissive_ = emissive; }

  // 0 matte .. 1 glossy (car paint); a sun highlight and a sky reflection.
  float gloss() const { return gloss_; }
  void setGloss(float gloss) { gloss_ = gloss; }

  // 0 none .. 1 full: a sharp second highlight and a sky reflection on
  // top of the gloss, as lacquer over paint (car bodies, glass).
  float clearCoat() const { return clearCoat_; }
  void setClearCoat(float coat) { clearCoat_ = coat; }

  // Ignores the sun and fog (markers, the ghost car's glow).
  bool unlit() const { return unlit_; }
  void setUnlit(bool on) { unlit_ = on; }
  bool doubleSided() const { return doubleSided_; }
  void setDoubleSided(bool on) { doubleSided_ = on; }

 private:
  std::string name_;
  glm::vec4 color_{1.0f};
  std::string texture_;
  glm::vec2 textureScale_{1.0f};
  glm::vec3 emissive_{0.0f};
  float gloss_ = 0.0f;
  float clearCoat_ = 0.0f;
  bool transparent_ = false;
  bool unlit_ = false;
  bool doubleSided_ = false;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace sl
