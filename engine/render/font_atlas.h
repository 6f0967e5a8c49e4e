#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace sl {

// Glyphs of DejaVu Sans (Bold) rendered by SDL2_ttf into one GL texture, at a
// few pixel sizes, added on first use. UTF-8 in; any script the font covers.
class FontAtlas {
 public:
  struct Glyph {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    glm::vec2 size{0.0f};    // pixels at the bucket's size
    glm::vec2 offset{0.0f};  // from the pen position on the line top
    float advance = 0.0f;
  };
  struct Quad {
    glm::vec2 min, max, uvMin, uvMax;
  };
  struct Line {
    std::string text;
    float width = 0.0f;
  };

  // Null with a log line naming the missing font file and how to get it.
  static std::unique_ptr<FontAtlas> open();
  ~FontAtlas();

  // The atlas for a draw. Glyphs added since the last call go up first, into
  // a new texture: draws already queued this frame keep reading the old one,
  // where writing into it would make a software rasteriser stop and finish
  // them mid-frame (10-30 ms each time a label shows a new character).
  GLuint texture();
  // Lines of text wrapped to maxWidth (0: no wrap) at `pixels` size, into
  // `lines` (their strings keep their buffers).
  void layout(std::string_view utf8, float pixels, float maxWidth, std::vector<Line>& lines);
  float lineHeight(float pixels);
  float width(std::string_view utf8, float pixels);
  // Glyph quads of one line with the pen starting at `origin` (the line top).
  void quads(std::string_view utf8, float pixels, glm::vec2 origin, std::vector<Quad>& out);

 private:
  struct Bucket;
  FontAtlas() = default;
  Bucket& bucket(float pixels);
  const Glyph* glyph(Bucket& b, uint32_t codepoint);
  void reset();

  std::string path_;
  GLuint texture_ = 0;
  int atlasSize_ = 1024;
  std::vector<uint8_t> pixels_;  // what the texture holds, glyphs since the last upload included
  bool dirty_ = false;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  std::vector<std::unique_ptr<Bucket>> buckets_;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);
// The same one code point at a time: the one at i, and i moves past it.
uint32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace sl
