/*
 * Turns UTF-8 text into measured lines and textured quads. A requested size picks a bucket, a font
 * opened at one fixed pixel size, and results are scaled from that size to the requested one.
 * Measuring and quad building both go through glyph(), which draws a missing glyph into the CPU
 * copy of the atlas and marks it dirty; texture() then uploads the copy. Ask for texture() after
 * quads(), since quads() may add glyphs.
 */
#include "engine/render/font_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"

namespace sl {

// The code point at i (U+FFFD for a malformed byte), moving i past it.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
  // on its own matches no case and gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Strips the length bits; each later byte adds six more. 0xC3 0xA9 gives 0x03, then (0x03 << 6)
  // | 0x29 = 0xE9.
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  bool ok = true;
  for (int k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((cc >> 6) != 2) ok = false;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // A broken sequence skips only its first byte, so 0xC3 followed by 'A' yields U+FFFD and then
  // the 'A'.
  i += ok ? static_cast<size_t>(len) : 1;
  return ok ? cp : 0xFFFD;
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) out.push_back(nextCodepoint(s, i));
  return out;
}

namespace {
// Must stay ascending: bucket() takes the first entry that is large enough.
constexpr int kBuckets[] = {14, 20, 28, 40, 56, 80, 112, 160};
const char* const kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}  // namespace

struct FontAtlas::Bucket {
  int pixels = 0;
  TTF_Font* font = nullptr;
  std::map<uint32_t, Glyph> glyphs;
  ~Bucket() {
    if (font) TTF_CloseFont(font);
  }
};

std::unique_ptr<FontAtlas> FontAtlas::open() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    log::error(std::string("Text: SDL2_ttf does not start (") + TTF_GetError() + "); labels are not drawn");
    return nullptr;
  }
  std::string path;
  for (const char* f : kFontFiles) {
    // With an error code, exists() reports a failure as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(f, ec)) {
      path = f;
      break;
    }
  }
  if (path.empty()) {
    log::error(std::string("Text: the font ") + kFontFiles[0] +
               " is missing (package fonts-dejavu-core; run ./scripts/install-deps.sh); labels are not drawn");
    return nullptr;
  }
  auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
  atlas->path_ = path;
  atlas->reset();
  // Opens one size up front so that an unreadable font fails here rather than at the first label.
  if (!atlas->bucket(28).font) return nullptr;
  return atlas;
}

FontAtlas::~FontAtlas() {
  buckets_.clear();
  if (texture_) glDeleteTextures(1, &texture_);
}

// Empties the atlas but keeps the fonts open. Every Glyph pointer handed out before is invalid
// afterwards.
void FontAtlas::reset() {
  pixels_.assign(static_cast<size_t>(atlasSize_ * atlasSize_), 0);
  dirty_ = true;
  shelfX_ = shelfY_ = shelfH_ = 0;
  for (auto& b : buckets_) b->glyphs.clear();
}

GLuint FontAtlas::texture() {
  if (!dirty_ && texture_) return texture_;
  // A whole new texture rather than an update of one in use: about a
  // megabyte copied, a few times while a scene's texts first show.
  if (texture_) glDeleteTextures(1, &texture_);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows are atlasSize_ single bytes with no padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasSize_, atlasSize_, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
  // There are no mipmaps, and GL's default minifying filter would need them for the texture to be
  // complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  dirty_ = false;
  return texture_;
}

FontAtlas::Bucket& FontAtlas::bucket(float pixels) {
  int want = kBuckets[std::size(kBuckets) - 1];
  for (int b : kBuckets) {
    // Allows enlarging by about 5% before moving up a size: 21 needs 19.95 and takes 20, while 22
    // needs 20.9 and takes 28. Sizes past the last bucket are enlarged from it.
    if (static_cast<float>(b) >= pixels * 0.95f) {
      want = b;
      break;
    }
  }
  for (auto& b : buckets_) {
    if (b->pixels == want) return *b;
  }
  auto b = std::make_unique<Bucket>();
  b->pixels = want;
  b->font = TTF_OpenFont(path_.c_str(), want);
  if (!b->font) log::error("Text: cannot open " + path_ + ": " + TTF_GetError());
  else TTF_SetFontHinting(b->font, TTF_HINTING_LIGHT);
  // Kept even if the font did not open, so the error is logged once per size. The buckets are held
  // by pointer, so references to them survive growth of the list.
  buckets_.push_back(std::move(b));
  return *buckets_.back();
}

const FontAtlas::Glyph* FontAtlas::glyph(Bucket& b, uint32_t cp) {
  if (!b.font) return nullptr;
  if (auto it = b.glyphs.find(cp); it != b.glyphs.end()) return &it->second;
  // A character the font lacks becomes '?', or a space if '?' itself is lacking. The result is
  // cached under the replacement, hence the second lookup.
  if (!TTF_GlyphIsProvided32(b.font, cp)) cp = cp == '?' ? ' ' : '?';
  if (auto it = b.glyphs.find(cp); it != b.glyphs.end()) return &it->second;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  TTF_GlyphMetrics32(b.font, cp, &minx, &maxx, &miny, &maxy, &advance);
  Glyph g;
  g.advance = static_cast<float>(advance);
  SDL_Surface* s = cp == ' ' ? nullptr : TTF_RenderGlyph32_Blended(b.font, cp, SDL_Color{255, 255, 255, 255});
  SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (s) SDL_FreeSurface(s);
  // A bitmap that cannot fit even an empty atlas keeps its advance but draws nothing; without this
  // check the reset below would recurse forever.
  if (argb && (argb->w + 1 > atlasSize_ || argb->h + 1 > atlasSize_)) {
    SDL_FreeSurface(argb);
    argb = nullptr;
  }
  if (argb) {
    const int w = argb->w, h = argb->h;
    // Glyphs fill shelves from left to right, and a new shelf starts below the tallest glyph of
    // the last. The spare pixel keeps linear filtering from picking up a neighbour.
    if (shelfX_ + w + 1 > atlasSize_) {
      shelfX_ = 0;
      shelfY_ += shelfH_ + 1;
      shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > atlasSize_) {
      // Full: start over; the glyphs still in use come back on demand.
      SDL_FreeSurface(argb);
      // Clears this bucket's glyphs too. The retry ends because any bitmap that passed the size
      // check fits an empty atlas.
      reset();
      return glyph(b, cp);
    }
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
      uint8_t* to = pixels_.data() + static_cast<size_t>((shelfY_ + y) * atlasSize_ + shelfX_);
      // Only coverage is stored: alpha is the top byte of ARGB8888.
      for (int x = 0; x < w; ++x) to[x] = static_cast<uint8_t>(row[x] >> 24);
    }
    dirty_ = true;
    const float inv = 1.0f / static_cast<float>(atlasSize_);
    g.uvMin = glm::vec2(static_cast<float>(shelfX_), static_cast<float>(shelfY_)) * inv;
    g.uvMax = glm::vec2(static_cast<float>(shelfX_ + w), static_cast<float>(shelfY_ + h)) * inv;
    g.size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
    // A glyph reaching left of the pen (minx -2) shifts its quad by -2; a positive minx adds no
    // shift.
    g.offset = glm::vec2(static_cast<float>(std::min(0, minx)), 0.0f);
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    SDL_FreeSurface(argb);
  }
  return &b.glyphs.emplace(cp, g).first->second;
}

float FontAtlas::lineHeight(float pixels) {
  Bucket& b = bucket(pixels);
  if (!b.font) return pixels;
  return static_cast<float>(TTF_FontLineSkip(b.font)) * pixels / static_cast<float>(b.pixels);
}

float FontAtlas::width(std::string_view utf8, float pixels) {
  Bucket& b = bucket(pixels);
  // At 30 pixels the bucket is 40 and the scale 0.75, so an advance of 20 adds 15.
  const float scale = pixels / static_cast<float>(b.pixels);
  float w = 0.0f;
  uint32_t prev = 0;
  // Decoded as it goes: measuring and drawing a text allocate nothing.
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = nextCodepoint(utf8, i);
    const Glyph* g = glyph(b, cp);
    if (!g) continue;
    if (prev) w += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(b.font, prev, cp)) * scale;
    w += g->advance * scale;
    prev = cp;
  }
  return w;
}

// Overwrites the lines already in the vector and counts those used; the final resize drops
// leftovers from a longer text.
void FontAtlas::layout(std::string_view utf8, float pixels, float maxWidth, std::vector<Line>& lines) {
  size_t count = 0;
  auto add = [&lines, &count](std::string_view text, float width) {
    if (count == lines.size()) lines.emplace_back();
    lines[count].text.assign(text);
    lines[count].width = width;
    ++count;
  };
  size_t start = 0;
  // The <= lets empty text give one empty line, and "a\n" give two.
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    const float whole = width(para, pixels);
    if (maxWidth <= 0.0f || whole <= maxWidth) {
      add(para, whole);
    } else {
      // Greedy word wrap; a word wider than the line stays whole.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // Measures the whole candidate so that kerning across the space counts. An empty line
        // accepts any word, which is how an overlong one gets placed.
        if (!line.empty() && width(candidate, pixels) > maxWidth) {
          add(line, width(line, pixels));
          line = std::string(word);
        } else {
          line = candidate;
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      add(line, width(line, pixels));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  lines.resize(count);
}

// Appends to `out` without clearing it. The pen advances exactly as in width(), so drawn text
// matches its measured width.
void FontAtlas::quads(std::string_view utf8, float pixels, glm::vec2 origin, std::vector<Quad>& out) {
  Bucket& b = bucket(pixels);
  const float scale = pixels / static_cast<float>(b.pixels);
  glm::vec2 pen = origin;
  uint32_t prev = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = nextCodepoint(utf8, i);
    const Glyph* g = glyph(b, cp);
    if (!g) continue;
    if (prev) pen.x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(b.font, prev, cp)) * scale;
    // Spaces have no bitmap: they move the pen but give no quad.
    if (g->size.x > 0) {
      glm::vec2 p0 = pen + g->offset * scale;
      out.push_back({p0, p0 + g->size * scale, g->uvMin, g->uvMax});
    }
    pen.x += g->advance * scale;
    prev = cp;
  }
}

}  // namespace sl
