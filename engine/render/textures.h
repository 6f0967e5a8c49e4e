#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace sl {

// RGBA8 pixels made on the CPU, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

namespace pictures {
// The built-in surface textures ("checker", "stripes", ...) and UI icons
// ("ui/star", "ui/lock", ...); an empty picture for other names.
Picture make(const std::string& name);
bool isBuiltIn(const std::string& name);
// Built-in surfaces of soft noise without a pattern (no stripes, lines or checks).
bool isNoise(const std::string& name);
const std::vector<std::string>& builtInNames();
}  // namespace pictures

// GL textures by name: built-in pictures made at start-up, image files under
// the assets folder loaded on first use. An unknown name gives 0 (drawn
// untextured) and one log line.
class TextureCache {
 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  GLuint get(const std::string& name);
  GLuint white() const { return white_; }
  // Trilinear filtering blends two mip levels; without it each pixel reads
  // one, about half the texture work of a software rasteriser.
  void setTrilinear(bool on);
  bool trilinear() const { return trilinear_; }
  // The one mip level soft noise surfaces read (-1: all, as any texture).
  void setNoiseLevel(int level);

 private:
  GLuint upload(const Picture& p, bool repeat);
  GLuint upload(int width, int height, const uint8_t* rgba, bool repeat);
  GLuint live(const std::string& key);
  std::map<std::string, GLuint, std::less<>> textures_;
  // Pictures made at run time, uploaded again when their version moves.
  struct LiveTexture {
    GLuint texture = 0;
    uint64_t version = 0;
    int width = 0;
    int height = 0;
  };
  std::map<std::string, LiveTexture, std::less<>> live_;
  std::set<std::string, std::less<>> missing_;
  GLuint white_ = 0;
  bool trilinear_ = true;
  int noiseLevel_ = -1;
  void applyFilter(const std::string& name, GLuint tex) const;
};

}  // namespace sl
