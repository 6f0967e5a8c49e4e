#include "engine/render/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/small_sort.h"
#include "engine/media/live_picture.h"
#include "engine/render/font_atlas.h"
#include "engine/render/render_target.h"
#include "engine/render/gl_shader.h"
#include "engine/render/textures.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace sl {
namespace {

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uTarget;
uniform vec2 uShift;
out vec2 vUv;
void main() {
  vUv = aUv;
  vec2 p = aPos + uShift;
  gl_Position = vec4(p.x / uTarget.x * 2.0 - 1.0, 1.0 - p.y / uTarget.y * 2.0, 0.0, 1.0);
}
)";

// Built per MODE (0 picture, 1 rounded rectangle, 2 ellipse, 3 text with
// alpha in red, 4 soft shadow of a rounded rectangle, 5 a panel: its soft
// shadow, its face and a light top band in one pass, 6 a copy of held
// pixels, one texel each, from texel coordinates in vUv, 7 held pixels
// filtered, for a turned copy) and FILL (0 none,
// 1 horizontal, 2 radial): a software rasteriser would run every branch
// of one program for every pixel.
constexpr const char* kUiFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec2 uSize;
uniform float uRadius;
uniform float uBlur;
uniform float uGradient;
uniform float uFillAmount;
uniform int uFillOrigin;
uniform int uFillClockwise;
#if MODE == 5
uniform vec4 uBody;          // the face's corners in the quad's pixels
uniform vec4 uShadowBox;     // and the shadow's
uniform vec3 uShadow;        // the shadow's alpha and radius, the band's radius
uniform vec2 uBand;          // the band's height and alpha
#endif

float roundBox(vec2 p, vec2 he, float r) {
  vec2 d = abs(p) - he + vec2(r);
  return length(max(d, vec2(0.0))) + min(max(d.x, d.y), 0.0) - r;
}

float edge(float d, float w) { return clamp(0.5 - d / (w * 2.0), 0.0, 1.0); }
// 1 for a pixel whose centre lies in the box: each layer stops where its
// own quad did.
float inside(vec2 q, vec4 box) {
  return step(box.x, q.x) * step(box.y, q.y) * (1.0 - step(box.z, q.x)) * (1.0 - step(box.w, q.y));
}

void main() {
#if MODE == 7
  oColor = texture(uTex, vUv);
#elif MODE == 6
  oColor = texelFetch(uTex, ivec2(vUv), 0);
#elif MODE == 5
  // The three layers blended here as they were once drawn one over another:
  // a software rasteriser pays for every pixel each layer covers.
  vec2 q = vUv * uSize;
  vec2 bc = (uBody.xy + uBody.zw) * 0.5, bh = (uBody.zw - uBody.xy) * 0.5;
  vec2 sc = (uShadowBox.xy + uShadowBox.zw) * 0.5, sh = (uShadowBox.zw - uShadowBox.xy) * 0.5;
  float a1 = uShadow.x * edge(roundBox(q - sc, sh - vec2(uBlur), uShadow.y), uBlur) * inside(q, uShadowBox);
  float a2 = uColor.a * edge(roundBox(q - bc, bh, uRadius), 0.75) * inside(q, uBody);
  float a3 = uBand.y * edge(roundBox(q - vec2(bc.x, uBody.y + uBand.x * 0.5), vec2(bh.x, uBand.x * 0.5), uShadow.z), 0.75) *
             inside(q, vec4(uBody.xy, uBody.z, uBody.y + uBand.x));
  a1 = a1 < 0.002 ? 0.0 : a1;
  a2 = a2 < 0.002 ? 0.0 : a2;
  a3 = a3 < 0.002 ? 0.0 : a3;
  vec3 face = uColor.rgb * (1.0 + uGradient * (0.5 - (q.y - uBody.y) / (uBody.w - uBody.y)));
  float a = 1.0 - (1.0 - a1) * (1.0 - a2) * (1.0 - a3);
  if (a < 0.002) discard;
  oColor = vec4((face * a2 * (1.0 - a3) + vec3(a3)) / a, a);
#else
#if FILL == 1
  if (uFillOrigin == 1 ? vUv.x < 1.0 - uFillAmount : vUv.x > uFillAmount) discard;
#elif FILL == 2
  if (uFillAmount < 1.0) {
    vec2 q = vUv - 0.5;
    // Angle from the origin side, growing in the fill direction (y is down).
    float a = atan(q.x, -q.y);
    if (uFillOrigin == 1) a -= 1.5707963;
    else if (uFillOrigin == 3) a -= 3.1415926;
    else if (uFillOrigin == 0) a += 1.5707963;
    if (uFillClockwise == 0) a = -a;
    float f = fract(a / 6.2831853 + 1.0);
    if (f > uFillAmount) discard;
  }
#endif
  vec4 c = uColor;
#if MODE == 0
  c *= texture(uTex, vUv);
#elif MODE == 3
  c.a *= texture(uTex, vUv).r;
#else
  vec2 p = (vUv - 0.5) * uSize;
#if MODE == 2
  vec2 r = uSize * 0.5;
  float d = (length(p / r) - 1.0) * min(r.x, r.y);
  float w = 0.75;
#elif MODE == 4
  float d = roundBox(p, uSize * 0.5 - vec2(uBlur), uRadius);
  float w = uBlur;
#else
  float d = roundBox(p, uSize * 0.5, uRadius);
  float w = 0.75;
#endif
  c.a *= clamp(0.5 - d / (w * 2.0), 0.0, 1.0);
#endif
#if MODE != 3
  c.rgb *= 1.0 + uGradient * (0.5 - vUv.y);
#endif
  if (c.a < 0.002) discard;
  oColor = c;
#endif
}
)";

constexpr int kUiModes = 8, kUiFills = 3;

struct UiProgram {
  GLuint id = 0;
  bool failed = false;  // not tried again every shape
  GLint uTarget, uShift, uColor, uSize, uRadius, uBlur, uGradient, uFillAmount, uFillOrigin, uFillClockwise;
  GLint uBody, uShadowBox, uShadow, uBand;
};

struct UiVertex {
  glm::vec2 pos, uv;
};

}  // namespace

struct UiRenderer::Impl {
  TextureCache* textures = nullptr;
  // A dry run hashes what would be drawn instead of drawing it, and lists
  // each shape and text with the pixels it covers when asked.
  bool dry = false;
  uint64_t hash = 0;
  std::vector<DrawnItem>* items = nullptr;
  // Starts an item's own hash; ends it with the pixels it covers.
  uint64_t outer = 0;
  void beginItem() {
    outer = hash;
    hash = 14695981039346656037ull;
  }
  void endItem(glm::vec2 a, glm::vec2 b) {
    if (items) items->push_back({hash, glm::vec4(glm::floor(a) - 1.0f, glm::ceil(b) + 1.0f)});
    reach.push_back(glm::vec4(glm::floor(a) - 1.0f, glm::ceil(b) + 1.0f));
    hash = (outer ^ hash) * 1099511628211ull;
  }
  template <typename T>
  void mix(const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof(T); ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  }
  void mix(const std::string& str) {
    for (const char c : str) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    mix(str.size());
  }
  // Where the last dry run's shapes and texts reach, in pixels.
  std::vector<glm::vec4> reach;
  // The kept layer: the UI drawn over nothing, colours premultiplied by
  // alpha, so laying it over the 3D view equals drawing the UI there.
  RenderTarget layer;
  uint64_t layerSignature = 0;
  bool layerHolds = false;
  std::vector<uint8_t> tiles;
  bool ensureLayer(glm::ivec2 size) {
    if (layer.fbo && layer.size == size) return true;
    layerHolds = false;
    if (!layer.ensure(size, 0, false)) {
      log::warning("UI: no kept layer here; the UI is drawn every frame");
      return false;
    }
    // Laid over the frame pixel for pixel.
    glBindTexture(GL_TEXTURE_2D, layer.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
  }
  std::unique_ptr<FontAtlas> font;
  bool fontTried = false;
  std::array<UiProgram, kUiModes * kUiFills> programs{};
  UiProgram* current = nullptr;
  GLuint vao = 0, vbo = 0;
  std::vector<UiVertex> verts;
  std::vector<FontAtlas::Quad> glyphQuads;
  std::vector<std::pair<int, Object*>> roots;  // kept: a frame allocates nothing
  // A label's fitted size and lines, laid out again only when its text, size
  // or box changes: a steady frame allocates nothing for its texts (their
  // glyphs are placed each frame, which allocates nothing either).
  struct LabelLayout {
    std::string text;
    float pixelsIn = 0.0f;
    glm::vec2 box{0.0f};
    TextOverflow overflow = TextOverflow::Shrink;
    float pixels = 0.0f;
    std::vector<FontAtlas::Line> lines;
    uint64_t usedFrame = 0;
  };
  std::unordered_map<const Label*, LabelLayout> labelLayouts;
  uint64_t frame = 0;
  glm::ivec2 target{0};
  float scale = 1.0f;
  glm::vec2 offset{0.0f};
  int drawCalls = 0;

  glm::vec2 toPx(glm::vec2 canvas) const { return canvas * scale + offset; }
  // A partial redraw sends GL only what reaches into the redrawn box: a
  // software rasteriser sets up every draw call, scissored or not.
  bool clipped = false;
  glm::vec2 clipLo{0.0f}, clipHi{0.0f};
  bool outside(glm::vec2 lo, glm::vec2 hi) const {
    return clipped && (hi.x <= clipLo.x || lo.x >= clipHi.x || hi.y <= clipLo.y || lo.y >= clipHi.y);
  }

  // Built on first use; the plain rectangle stands in for one that fails.
  UiProgram* build(int mode, int fill) {
    UiProgram& p = programs[static_cast<size_t>(mode * kUiFills + fill)];
    if (p.id) return &p;
    if (p.failed) return nullptr;
    const std::string defines = "#define MODE " + std::to_string(mode) + "\n#define FILL " + std::to_string(fill) + "\n";
    p.id = gl::buildProgram("ui", kUiVertex, kUiFragment, defines);
    if (!p.id) {
      p.failed = true;
      return nullptr;
    }
    auto u = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
    p.uTarget = u("uTarget"), p.uShift = u("uShift"), p.uColor = u("uColor"), p.uSize = u("uSize"), p.uRadius = u("uRadius");
    p.uBlur = u("uBlur"), p.uGradient = u("uGradient"), p.uFillAmount = u("uFillAmount");
    p.uFillOrigin = u("uFillOrigin"), p.uFillClockwise = u("uFillClockwise");
    p.uBody = u("uBody"), p.uShadowBox = u("uShadowBox"), p.uShadow = u("uShadow"), p.uBand = u("uBand");
    glUseProgram(p.id);
    glUniform1i(u("uTex"), 0);
    current = &p;
    return &p;
  }
  UiProgram& use(int mode, int fill) {
    if (copying && mode != 6) endCopies();
    UiProgram* p = build(std::clamp(mode, 0, kUiModes - 1), std::clamp(fill, 0, kUiFills - 1));
    if (!p) p = build(1, 0);
    if (p != current) {
      glUseProgram(p->id);
      current = p;
    }
    glUniform2f(p->uTarget, static_cast<float>(target.x), static_cast<float>(target.y));
    glUniform2f(p->uShift, shift.x, shift.y);
    return *p;
  }

  void flush() {
    if (verts.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    verts.clear();
    ++drawCalls;
  }
  void quad(glm::vec2 a, glm::vec2 b, glm::vec2 uvA = {0, 0}, glm::vec2 uvB = {1, 1}) {
    verts.insert(verts.end(), {{a, uvA}, {{b.x, a.y}, {uvB.x, uvA.y}}, {b, uvB}, {a, uvA}, {b, uvB}, {{a.x, b.y}, {uvA.x, uvB.y}}});
  }
  // The last quad turned clockwise on screen about its centre (y is down).
  void turnLastQuad(float radians) {
    if (radians == 0.0f || verts.size() < 6) return;
    const size_t first = verts.size() - 6;
    const glm::vec2 c = (verts[first].pos + verts[first + 2].pos) * 0.5f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    for (size_t i = first; i < verts.size(); ++i) {
      const glm::vec2 d = verts[i].pos - c;
      verts[i].pos = c + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
  }

  // Shapes and texts that look the same frame after frame are drawn once
  // into a held atlas and copied from it after: a software rasteriser pays
  // a few nanoseconds a pixel for the copy instead of the shape's maths.
  // Kept premultiplied (drawn over nothing, like the kept layer), so the
  // copy blended over the frame equals drawing the item there.
  struct Held {
    glm::ivec2 at{0};  // in the atlas, pixels from its top left
    uint64_t seen = 0;  // the frame it was last asked for
    uint32_t generation = 0;  // of the atlas that holds it; 0 none
  };
  static constexpr int kAtlas = 1024;
  RenderTarget atlas;
  bool atlasFailed = false;
  std::unordered_map<uint64_t, Held> held;
  // Keys asked for but not held, this frame and the last: kept vectors, so
  // a label changing every frame allocates nothing.
  std::vector<uint64_t> seenNow, seenLast;
  uint32_t generation = 1;
  uint64_t resetFrame = 0;
  int shelfX = 0, shelfY = 0, shelfH = 0;
  glm::vec2 shift{0.0f};  // added to every vertex: where an item is drawn into the atlas
  GLint outFbo = 0;  // the framebuffer draw() was asked to draw into

  template <typename... T>
  uint64_t keyOf(const T&... v) {
    const uint64_t saved = hash;
    hash = 14695981039346656037ull;
    (mix(v), ...);
    const uint64_t key = hash;
    hash = saved;
    return key;
  }
  bool allocate(glm::ivec2 size, glm::ivec2& at) {
    if (shelfX + size.x > kAtlas) shelfX = 0, shelfY += shelfH, shelfH = 0;
    if (shelfY + size.y > kAtlas) return false;
    at = {shelfX, shelfY};
    shelfX += size.x;
    shelfH = std::max(shelfH, size.y);
    return true;
  }
  // Copies the item under `key` covering lo..hi from the atlas, drawing it
  // there first once it has been asked for two frames running (what changes
  // every frame, like the speed, is drawn directly and never held). False:
  // the caller draws it itself.
  template <typename Draw>
  bool fromAtlas(uint64_t key, glm::vec2 lo, glm::vec2 hi, Draw&& draw, float turn = 0.0f) {
    if (atlasFailed) return false;
    const glm::ivec2 ilo(glm::floor(lo)), ihi(glm::ceil(hi));
    const glm::ivec2 size = ihi - ilo + 1;  // a pixel's gap to the next item
    if (size.x > kAtlas / 2 || size.y > kAtlas / 2) return false;
    auto it = held.find(key);
    if (it == held.end() || it->second.generation != generation) {
      if (std::find(seenLast.begin(), seenLast.end(), key) == seenLast.end()) {
        seenNow.push_back(key);
        return false;
      }
      if (it == held.end()) it = held.emplace(key, Held{}).first;
      if (!fill(it->second, ilo, size, draw)) return false;
    }
    Held& h = it->second;
    h.seen = frame;
    if (turn != 0.0f) {
      turned(h, ilo, ihi, (lo + hi) * 0.5f, turn);
      return true;
    }
    // Copies in a row go out as one draw.
    if (!copying) {
      use(6, 0);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glBindTexture(GL_TEXTURE_2D, atlas.texture);
      copying = true;
    }
    // Texel coordinates, rows bottom up in the atlas.
    const glm::vec2 a(ilo), b(ihi), t(h.at);
    const glm::vec2 e(b - a);
    quad(a, b, {t.x, kAtlas - t.y}, {t.x + e.x, kAtlas - t.y - e.y});
    return true;
  }
  // A held item turned about `centre` (the on-screen steering wheel), read
  // with bilinear filtering from the atlas: one level, no mip selection.
  void turned(const Held& h, glm::ivec2 ilo, glm::ivec2 ihi, glm::vec2 centre, float radians) {
    endCopies();
    use(7, 0);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    const glm::vec2 t = glm::vec2(h.at) / static_cast<float>(kAtlas), e = glm::vec2(ihi - ilo) / static_cast<float>(kAtlas);
    quad(glm::vec2(ilo), glm::vec2(ihi), {t.x, 1.0f - t.y}, {t.x + e.x, 1.0f - t.y - e.y});
    const float cs = std::cos(radians), sn = std::sin(radians);
    for (size_t i = verts.size() - 6; i < verts.size(); ++i) {
      const glm::vec2 d = verts[i].pos - centre;
      verts[i].pos = centre + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
    flush();
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  bool copying = false;  // copies queued in verts, blended premultiplied
  void endCopies() {
    if (!copying) return;
    copying = false;
    // A text placed since may have bound its font to add glyphs.
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    flush();
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  template <typename Draw>
  bool fill(Held& h, glm::ivec2 ilo, glm::ivec2 size, Draw&& draw) {
    if (!atlas.fbo) {
      if (!atlas.ensure({kAtlas, kAtlas}, 0, false)) {
        atlasFailed = true;
        log::warning("UI: no atlas for held shapes; every shape is drawn every frame");
        return false;
      }
      glBindFramebuffer(GL_FRAMEBUFFER, atlas.fbo);
      glViewport(0, 0, kAtlas, kAtlas);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glBindTexture(GL_TEXTURE_2D, atlas.texture);
      // Straight copies read texels as they are; turned ones filter.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    endCopies();  // they go to the frame, not the atlas
    glm::ivec2 at;
    if (!allocate(size, at)) {
      // Full: start over, but not more than once in a while, or a screen
      // holding more than fits would draw everything twice every frame.
      if (resetFrame != 0 && resetFrame + 600 > frame) return false;
      resetFrame = frame;
      ++generation;
      shelfX = shelfY = shelfH = 0;
      if (!allocate(size, at)) return false;
    }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    if (scissor) glGetIntegerv(GL_SCISSOR_BOX, box);
    glBindFramebuffer(GL_FRAMEBUFFER, atlas.fbo);
    glViewport(0, 0, kAtlas, kAtlas);
    glEnable(GL_SCISSOR_TEST);
    glScissor(at.x, kAtlas - at.y - size.y, size.x, size.y);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const glm::ivec2 savedTarget = target;
    const bool savedClipped = clipped;
    target = glm::ivec2(kAtlas);
    clipped = false;
    shift = glm::vec2(at - ilo);
    draw();
    shift = glm::vec2(0.0f);
    target = savedTarget;
    clipped = savedClipped;
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outFbo));
    glViewport(0, 0, target.x, target.y);
    if (scissor) glScissor(box[0], box[1], box[2], box[3]);
    h.at = at;
    h.generation = generation;
    return true;
  }

  struct Style {
    int mode = 1;
    glm::vec4 color{1.0f};
    float radius = 0.0f;
    float blur = 0.0f;
    float gradient = 0.0f;
    GLuint texture = 0;
    const Image* fill = nullptr;
    float turn = 0.0f;  // radians, clockwise on screen
    uint64_t version = 0;  // of a live picture (a video frame)
    bool live = false;  // a picture whose pixels change under the same name
  };

  // One shape in pixel space.
  void shape(glm::vec2 a, glm::vec2 b, const Style& s) {
    if (b.x <= a.x || b.y <= a.y || s.color.a <= 0.002f) return;
    int method = 0;
    if (s.fill && s.fill->fillMethod() == FillMethod::Horizontal) method = 1;
    if (s.fill && s.fill->fillMethod() == FillMethod::Radial360 && s.fill->fillAmount() < 1.0f) method = 2;
    // A turned quad stays within the circle round its corners.
    const glm::vec2 c = (a + b) * 0.5f, half = s.turn != 0.0f ? glm::vec2(glm::length(b - a) * 0.5f) : (b - a) * 0.5f;
    if (dry) {
      beginItem();
      mix(a), mix(b), mix(s.mode), mix(method), mix(s.color), mix(s.radius), mix(s.blur), mix(s.gradient);
      mix(s.texture), mix(s.turn), mix(s.version);
      if (s.fill) mix(s.fill->fillAmount()), mix(s.fill->fillOrigin()), mix(s.fill->fillClockwise());
      endItem(c - half, c + half);
      return;
    }
    if (outside(c - half, c + half)) return;
    if (!s.live) {
      const float amount = s.fill ? s.fill->fillAmount() : 1.0f;
      const int origin = s.fill ? static_cast<int>(s.fill->fillOrigin()) : 0;
      const bool clockwise = s.fill ? s.fill->fillClockwise() : true;
      const uint64_t key = keyOf(1, a, b, s.mode, method, s.color, s.radius, s.blur, s.gradient, s.texture, amount, origin,
                                 clockwise, s.texture ? textures->trilinear() : false);
      // Held upright; a turned one is the upright one turned.
      Style upright = s;
      upright.turn = 0.0f;
      if (fromAtlas(key, a, b, [&] { drawShape(a, b, upright, method); }, s.turn)) return;
    }
    drawShape(a, b, s, method);
  }
  void drawShape(glm::vec2 a, glm::vec2 b, const Style& s, int method) {
    const UiProgram& p = use(s.mode, method);
    glUniform4f(p.uColor, s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform2f(p.uSize, b.x - a.x, b.y - a.y);
    glUniform1f(p.uRadius, std::min(s.radius, std::min(b.x - a.x, b.y - a.y) * 0.5f));
    glUniform1f(p.uBlur, s.blur);
    glUniform1f(p.uGradient, s.gradient);
    glUniform1f(p.uFillAmount, s.fill ? s.fill->fillAmount() : 1.0f);
    glUniform1i(p.uFillOrigin, s.fill ? static_cast<int>(s.fill->fillOrigin()) : 0);
    glUniform1i(p.uFillClockwise, s.fill && !s.fill->fillClockwise() ? 0 : 1);
    glBindTexture(GL_TEXTURE_2D, s.texture ? s.texture : textures->white());
    quad(a, b);
    turnLastQuad(s.turn);
    flush();
  }

  // A solid panel or button from a to b with its shadow and top band (either
  // may be left out), drawn as one quad.
  void panel(glm::vec2 a, glm::vec2 b, const Style& s, bool shadow, bool band) {
    const float blur = 7.0f * scale;
    const glm::vec2 grow(blur), down(0.0f, 4.0f * scale);
    const glm::vec2 sa = a - grow + down, sb = b + grow + down;
    const glm::vec2 lo = shadow ? glm::min(a, sa) : a, hi = shadow ? glm::max(b, sb) : b;
    const float w = b.x - a.x, h = b.y - a.y, bandH = std::max(h * 0.5f, 2.0f);
    const float radius = std::min(s.radius, std::min(w, h) * 0.5f);
    const float shadowRadius = std::min(s.radius + blur, std::min(sb.x - sa.x, sb.y - sa.y) * 0.5f);
    const float bandRadius = std::min(s.radius, std::min(w, bandH) * 0.5f);
    const float shadowAlpha = shadow ? 0.32f * s.color.a : 0.0f, bandAlpha = band ? 0.08f * s.color.a : 0.0f;
    if (dry) {
      beginItem();
      mix(a), mix(b), mix(s.color), mix(radius), mix(s.gradient), mix(shadowAlpha), mix(bandAlpha), mix(scale);
      endItem(lo, hi);
      return;
    }
    if (outside(lo, hi)) return;
    const uint64_t key = keyOf(2, a, b, s.color, radius, s.gradient, shadowAlpha, bandAlpha, scale);
    auto draw = [&] {
      const UiProgram& p = use(5, 0);
    glUniform4f(p.uColor, s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform2f(p.uSize, hi.x - lo.x, hi.y - lo.y);
    glUniform1f(p.uRadius, radius);
    glUniform1f(p.uBlur, blur);
    glUniform1f(p.uGradient, s.gradient);
    glUniform4f(p.uBody, a.x - lo.x, a.y - lo.y, b.x - lo.x, b.y - lo.y);
    glUniform4f(p.uShadowBox, sa.x - lo.x, sa.y - lo.y, sb.x - lo.x, sb.y - lo.y);
    glUniform3f(p.uShadow, shadowAlpha, shadowRadius, bandRadius);
    glUniform2f(p.uBand, bandH, bandAlpha);
    glBindTexture(GL_TEXTURE_2D, textures->white());
    quad(lo, hi);
    flush();
    };
    if (!fromAtlas(key, lo, hi, draw)) draw();
  }

  void drawTree(Object& o, Engine& engine);
  void drawImage(const Image& img, const UiRect& r);
  void drawLabel(const Label& label, const UiRect& r, float alphaScale = 1.0f);
  // The label's lines at a size (lowered in place) that keeps them in the box.
  void fitLabel(const Label& label, float& pixels, glm::vec2 box, std::vector<FontAtlas::Line>& lines);
  void drawSlider(const Slider& slider, const UiRect& r, bool hasImage);
  void drawCaret(const InputField& field);
  void drawToast(const Platform::Toast& toast);
  void text(const std::string& s, float pixels, glm::vec2 topLeftPx, const glm::vec4& color);
  const LabelLayout& layoutOf(const Label& label, float pixels, glm::vec2 box);
};

std::unique_ptr<UiRenderer> UiRenderer::create(TextureCache& textures) {
  auto impl = std::make_unique<Impl>();
  impl->textures = &textures;
  if (!impl->build(1, 0)) return nullptr;
  glGenVertexArrays(1, &impl->vao);
  glGenBuffers(1, &impl->vbo);
  glBindVertexArray(impl->vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glBindVertexArray(0);
  impl->font = FontAtlas::open();
  return std::unique_ptr<UiRenderer>(new UiRenderer(std::move(impl)));
}

UiRenderer::UiRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

UiRenderer::~UiRenderer() {
  impl_->font.reset();
  impl_->layer.release();
  impl_->atlas.release();
  glDeleteVertexArrays(1, &impl_->vao);
  glDeleteBuffers(1, &impl_->vbo);
  for (const UiProgram& p : impl_->programs) {
    if (p.id) glDeleteProgram(p.id);
  }
}

int UiRenderer::drawCalls() const { return impl_->drawCalls; }

uint64_t UiRenderer::signature(Engine& engine, glm::ivec2 size, std::vector<DrawnItem>* items) {
  Impl& m = *impl_;
  m.dry = true;
  m.items = items;
  m.reach.clear();
  m.hash = 14695981039346656037ull;
  m.mix(size);
  draw(engine, size);
  m.dry = false;
  m.items = nullptr;
  return m.hash;
}

void UiRenderer::draw(Engine& engine, glm::ivec2 size, const glm::vec4* clip) {
  Impl& m = *impl_;
  if (!m.dry) m.drawCalls = 0;
  m.clipped = clip && !m.dry;
  if (m.clipped) m.clipLo = glm::vec2(clip->x, clip->y), m.clipHi = glm::vec2(clip->z, clip->w);
  m.target = size;
  // The same letterbox as the window's touch mapping.
  m.scale = std::min(static_cast<float>(size.x) / Canvas::kReferenceSize.x, static_cast<float>(size.y) / Canvas::kReferenceSize.y);
  m.offset = (glm::vec2(size) - Canvas::kReferenceSize * m.scale) * 0.5f;

  if (!m.dry) {
    std::swap(m.seenNow, m.seenLast);
    m.seenNow.clear();
  }
  // Layouts of labels gone for a while are dropped now and then.
  if (!m.dry && ++m.frame % 600 == 0) {
    std::erase_if(m.labelLayouts, [&m](const auto& kv) { return kv.second.usedFrame + 600 < m.frame; });
    std::erase_if(m.held, [&m](const auto& kv) { return kv.second.seen + 600 < m.frame; });
  }
  auto& roots = m.roots;
  roots.clear();
  for (const auto& r : engine.roots()) {
    if (!r->activeInHierarchy()) continue;
    if (const Canvas* c = r->get<Canvas>()) roots.emplace_back(c->sortOrder(), r.get());
    else if (r->get<RectTransform>()) roots.emplace_back(0, r.get());
  }
  const auto& toast = engine.platform().toast();
  if (roots.empty() && !toast) return;
  smallStableSort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (m.dry) {
    for (auto& [order, root] : roots) m.drawTree(*root, engine);
    if (toast) m.drawToast(*toast);
    return;
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m.outFbo);
  m.current = nullptr;  // the scene used other programs since
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  for (auto& [order, root] : roots) m.drawTree(*root, engine);
  if (toast) m.drawToast(*toast);
  m.endCopies();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void UiRenderer::drawKept(Engine& engine, glm::ivec2 size, uint64_t signature, unsigned out) {
  Impl& m = *impl_;
  if (size.x <= 0 || size.y <= 0 || !m.ensureLayer(size)) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    draw(engine, size);
    return;
  }
  int calls = 0;
  if (!m.layerHolds || m.layerSignature != signature) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.layer.fbo);
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(engine, size);
    calls = m.drawCalls;
    m.layerSignature = signature;
    m.layerHolds = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, size.x, size.y);
  // Only the tiles the UI reaches into: elsewhere the layer is empty, and
  // a software rasteriser would blend every pixel of a full-window quad.
  constexpr int kTile = 32;
  const glm::ivec2 n = (size + kTile - 1) / kTile;
  m.tiles.assign(static_cast<size_t>(n.x * n.y), 0);
  for (const glm::vec4& r : m.reach) {
    const glm::ivec2 lo = glm::clamp(glm::ivec2(glm::floor(glm::vec2(r.x, r.y))) / kTile, glm::ivec2(0), n - 1);
    const glm::ivec2 hi = glm::clamp(glm::ivec2(glm::ceil(glm::vec2(r.z, r.w))) / kTile, glm::ivec2(0), n - 1);
    if (r.z <= 0.0f || r.w <= 0.0f || r.x >= static_cast<float>(size.x) || r.y >= static_cast<float>(size.y)) continue;
    for (int y = lo.y; y <= hi.y; ++y) {
      std::fill_n(m.tiles.begin() + y * n.x + lo.x, hi.x - lo.x + 1, uint8_t{1});
    }
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.current = nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  m.target = size;
  const UiProgram& p = m.use(0, 0);
  glUniform4f(p.uColor, 1.0f, 1.0f, 1.0f, 1.0f);
  glUniform1f(p.uGradient, 0.0f);
  glBindTexture(GL_TEXTURE_2D, m.layer.texture);
  const glm::vec2 px(size);
  for (int y = 0; y < n.y; ++y) {
    for (int x = 0; x < n.x;) {
      if (!m.tiles[static_cast<size_t>(y * n.x + x)]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < n.x && m.tiles[static_cast<size_t>(y * n.x + end)]) ++end;
      // Pixels from the top left; the layer's rows run bottom-up.
      const glm::vec2 a(static_cast<float>(x * kTile), static_cast<float>(y * kTile));
      const glm::vec2 b = glm::min(glm::vec2(static_cast<float>(end * kTile), static_cast<float>((y + 1) * kTile)), px);
      m.quad(a, b, {a.x / px.x, 1.0f - a.y / px.y}, {b.x / px.x, 1.0f - b.y / px.y});
      x = end;
    }
  }
  m.flush();
  m.drawCalls = calls + 1;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void UiRenderer::Impl::drawTree(Object& o, Engine& engine) {
  if (!o.activeInHierarchy()) return;
  const RectTransform* rt = o.get<RectTransform>();
  if (rt) {
    const UiRect r = rt->canvasRect();
    const Image* image = nullptr;
    for (size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
      if (!c->isActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c)) {
        image = img;
        drawImage(*img, r);
      } else if (auto* label = dynamic_cast<Label*>(c)) {
        drawLabel(*label, r);
      }
    }
    if (auto* slider = o.get<Slider>(); slider && slider->isActiveAndEnabled() && !image) drawSlider(*slider, r, false);
    if (auto* field = o.get<InputField>(); field && field->isActiveAndEnabled() && !image) {
      Style s;
      s.color = glm::vec4(0.06f, 0.08f, 0.14f, 0.9f);
      s.radius = 10.0f * scale;
      shape(toPx(r.min), toPx(r.max), s);
    }
  }
  for (size_t i = 0; i < o.childCount(); ++i) drawTree(*o.child(i), engine);
  if (rt) {
    if (auto* slider = o.get<Slider>(); slider && slider->isActiveAndEnabled() && o.get<Image>()) {
      drawSlider(*slider, rt->canvasRect(), true);
    }
    if (auto* field = o.get<InputField>(); field && field->isActiveAndEnabled() && field->focused()) drawCaret(*field);
  }
}

void UiRenderer::Impl::drawImage(const Image& img, const UiRect& r) {
  glm::vec4 color = img.drawColor();
  glm::vec2 a = toPx(r.min), b = toPx(r.max);
  // A button's look follows its state: pressed darker and a touch smaller,
  // not interactable greyed out.
  if (const Button* button = img.object().get<Button>()) {
    if (!button->interactable()) {
      const float grey = (color.r + color.g + color.b) / 3.0f;
      color = glm::vec4(glm::mix(glm::vec3(color), glm::vec3(grey * 0.8f), 0.75f), color.a * 0.7f);
    } else if (button->pressed()) {
      color = glm::vec4(glm::vec3(color) * 0.78f, color.a);
      const glm::vec2 c = (a + b) * 0.5f;
      a = c + (a - c) * 0.95f;
      b = c + (b - c) * 0.95f;
    }
  }
  const std::string& pic = img.picture();
  Style s;
  s.color = color;
  s.fill = img.fillMethod() == FillMethod::None ? nullptr : &img;
  const float w = b.x - a.x, h = b.y - a.y;
  if (pic == "ui/round" || pic == "ui/bar") {
    s.radius = pic == "ui/bar" ? std::min(w, h) * 0.5f : std::min(std::min(w, h) * 0.3f, 22.0f * scale);
    s.gradient = 0.16f;
    // A soft drop shadow under solid panels and buttons, and a light top
    // half that gives buttons some depth (panels stay flat).
    const bool shadow = color.a > 0.5f && std::min(w, h) > 24.0f * scale && !s.fill;
    const bool band = color.a > 0.5f && h > 20.0f * scale && h < 130.0f * scale && !s.fill;
    if (shadow || band) {
      panel(a, b, s, shadow, band);
    } else {
      shape(a, b, s);
    }
    return;
  }
  if (pic.empty()) {
    shape(a, b, s);
    return;
  }
  if (pic == "ui/circle") {
    s.mode = 2;
    shape(a, b, s);
    return;
  }
  GLuint tex = textures->get(pic);
  // A video frame changes the picture, not its texture.
  if (dry) {
    if (const media::LivePicture::Entry* live = media::LivePicture::find(pic)) s.version = live->version;
  }
  s.mode = tex ? 0 : 1;
  s.texture = tex;
  s.live = media::LivePicture::isLiveKey(pic);
  // Pictures turn with their object (the on-screen steering wheel).
  const glm::vec3 x = img.object().rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  if (std::abs(x.y) > 1e-4f) s.turn = -std::atan2(x.y, x.x);
  shape(a, b, s);
}

void UiRenderer::Impl::text(const std::string& str, float pixels, glm::vec2 topLeft, const glm::vec4& color) {
  if (dry) {
    beginItem();
    mix(str), mix(pixels), mix(topLeft), mix(color);
    glm::vec2 lo(topLeft), hi(topLeft);
    if (items) {
      glyphQuads.clear();
      font->quads(str, pixels, topLeft, glyphQuads);
      for (const auto& q : glyphQuads) lo = glm::min(lo, q.min), hi = glm::max(hi, q.max);
      hi.y += std::max(1.0f, pixels * 0.06f);  // the shadow below
    }
    endItem(lo, hi);
    return;
  }
  glyphQuads.clear();
  font->quads(str, pixels, topLeft, glyphQuads);
  if (glyphQuads.empty()) return;
  if (clipped) {
    glm::vec2 lo(glyphQuads[0].min), hi(glyphQuads[0].max);
    for (const auto& q : glyphQuads) lo = glm::min(lo, q.min), hi = glm::max(hi, q.max);
    hi.y += std::max(1.0f, pixels * 0.06f);  // the shadow below
    if (outside(lo, hi)) return;
  }
  const float down = std::max(1.0f, pixels * 0.06f);
  auto draw = [&] {
    const UiProgram& p = use(3, 0);
    glBindTexture(GL_TEXTURE_2D, font->texture());
    // A soft shadow first keeps white text readable over the sky.
    for (int pass = 0; pass < 2; ++pass) {
      const glm::vec2 offset = pass == 0 ? glm::vec2(0.0f, down) : glm::vec2(0.0f);
      const glm::vec4 c = pass == 0 ? glm::vec4(0.0f, 0.0f, 0.0f, color.a * 0.35f) : color;
      glUniform4f(p.uColor, c.r, c.g, c.b, c.a);
      for (const auto& q : glyphQuads) quad(q.min + offset, q.max + offset, q.uvMin, q.uvMax);
      flush();
    }
  };
  glm::vec2 lo(glyphQuads[0].min), hi(glyphQuads[0].max);
  for (const auto& q : glyphQuads) lo = glm::min(lo, q.min), hi = glm::max(hi, q.max);
  hi.y += down;
  if (!fromAtlas(keyOf(3, str, pixels, topLeft, color), lo, hi, draw)) draw();
}

// Into `lines`, whose strings keep their buffers: a label whose value changes
// every frame (the speed) is laid out again without allocating.
void UiRenderer::Impl::fitLabel(const Label& label, float& pixels, glm::vec2 box, std::vector<FontAtlas::Line>& lines) {
  const std::string& text = label.text();
  if (label.overflow() == TextOverflow::Ellipsis) {
    float w = font->width(text, pixels);
    if (w > box.x) pixels = std::max(pixels * box.x / w, pixels * 0.8f);
    w = font->width(text, pixels);
    lines.resize(1);
    if (w <= box.x) {
      lines[0].text.assign(text);
      lines[0].width = w;
      return;
    }
    // Cut whole code points until the rest and the ellipsis fit.
    const std::string dots = "\xE2\x80\xA6";
    std::string cut = text;
    while (!cut.empty()) {
      size_t end = cut.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
      cut.resize(end);
      while (!cut.empty() && cut.back() == ' ') cut.pop_back();
      w = font->width(cut + dots, pixels);
      if (w <= box.x) break;
    }
    lines[0].text = cut + dots;
    lines[0].width = w;
    return;
  }
  // A longer language or a long word: smaller, not out of the box.
  font->layout(text, pixels, box.x, lines);
  const float floor = pixels * 0.6f;
  for (int i = 0; i < 5 && pixels > floor; ++i) {
    float widest = 0.0f;
    for (const auto& l : lines) widest = std::max(widest, l.width);
    const float tall = font->lineHeight(pixels) * static_cast<float>(lines.size());
    if (widest <= box.x + 1.0f && tall <= box.y * 1.25f + 1.0f) break;
    pixels = std::max(floor, pixels * 0.88f);
    font->layout(text, pixels, box.x, lines);
  }
}

void UiRenderer::Impl::drawLabel(const Label& label, const UiRect& r, float alphaScale) {
  if (!font || label.text().empty()) return;
  glm::vec4 color = label.drawColor();
  color.a *= alphaScale;
  if (color.a <= 0.002f) return;
  float pixels = static_cast<float>(label.fontSize()) * scale * label.object().lossyScale().y;
  if (pixels < 2.0f) return;
  const glm::vec2 a = toPx(r.min), b = toPx(r.max);
  const LabelLayout& layout = layoutOf(label, pixels, b - a);
  pixels = layout.pixels;
  const float lh = font->lineHeight(pixels);
  const float total = lh * static_cast<float>(layout.lines.size());
  const int align = static_cast<int>(label.alignment());
  const int col = align % 3, row = align / 3;
  float y = row == 0 ? a.y : row == 1 ? (a.y + b.y - total) * 0.5f : b.y - total;
  for (const auto& line : layout.lines) {
    float x = col == 0 ? a.x : col == 1 ? (a.x + b.x - line.width) * 0.5f : b.x - line.width;
    text(line.text, pixels, {std::round(x), std::round(y)}, color);
    y += lh;
  }
}

const UiRenderer::Impl::LabelLayout& UiRenderer::Impl::layoutOf(const Label& label, float pixels, glm::vec2 box) {
  LabelLayout& l = labelLayouts[&label];
  l.usedFrame = frame;
  if (l.pixelsIn == pixels && l.box == box && l.overflow == label.overflow() && l.text == label.text() &&
      !l.lines.empty()) {
    return l;
  }
  l.text.assign(label.text());
  l.pixelsIn = pixels;
  l.box = box;
  l.overflow = label.overflow();
  l.pixels = pixels;
  fitLabel(label, l.pixels, box, l.lines);
  return l;
}

void UiRenderer::Impl::drawSlider(const Slider& slider, const UiRect& r, bool hasImage) {
  const glm::vec2 a = toPx(r.min), b = toPx(r.max);
  const float h = b.y - a.y;
  const float v = slider.value();
  const float alpha = slider.interactable() ? 1.0f : 0.6f;
  if (!hasImage) {
    const float trackH = std::max(6.0f * scale, h * 0.3f);
    const float cy = (a.y + b.y) * 0.5f;
    Style track;
    track.color = glm::vec4(0.08f, 0.10f, 0.16f, 0.9f * alpha);
    track.radius = trackH * 0.5f;
    shape({a.x, cy - trackH * 0.5f}, {b.x, cy + trackH * 0.5f}, track);
    Style fill = track;
    fill.color = glm::vec4(0.98f, 0.62f, 0.10f, alpha);
    fill.gradient = 0.2f;
    shape({a.x, cy - trackH * 0.5f}, {a.x + (b.x - a.x) * v, cy + trackH * 0.5f}, fill);
  }
  if (!slider.interactable() && hasImage) return;
  // The knob.
  const float knob = std::clamp(h * 0.9f, 18.0f * scale, 44.0f * scale);
  const glm::vec2 c(a.x + (b.x - a.x) * v, (a.y + b.y) * 0.5f);
  Style sh;
  sh.mode = 4;
  sh.color = glm::vec4(0, 0, 0, 0.35f * alpha);
  sh.blur = 4.0f * scale;
  sh.radius = knob * 0.5f + sh.blur;
  shape(c - glm::vec2(knob * 0.5f + sh.blur) + glm::vec2(0, 2.0f * scale), c + glm::vec2(knob * 0.5f + sh.blur) + glm::vec2(0, 2.0f * scale), sh);
  Style k;
  k.mode = 2;
  k.color = glm::vec4(1.0f, 1.0f, 1.0f, alpha);
  shape(c - glm::vec2(knob * 0.5f), c + glm::vec2(knob * 0.5f), k);
  k.color = glm::vec4(0.98f, 0.62f, 0.10f, alpha);
  shape(c - glm::vec2(knob * 0.22f), c + glm::vec2(knob * 0.22f), k);
}

void UiRenderer::Impl::drawCaret(const InputField& field) {
  const Label* label = field.textLabel();
  if (!font || !label || !label->isActiveAndEnabled()) return;
  if ((SDL_GetTicks() / 530) % 2 == 1) return;
  const RectTransform* rt = label->object().get<RectTransform>();
  if (!rt) return;
  const UiRect r = rt->canvasRect();
  const glm::vec2 a = toPx(r.min), b = toPx(r.max);
  const float pixels = static_cast<float>(label->fontSize()) * scale;
  const float w = font->width(label->text(), pixels);
  const int col = static_cast<int>(label->alignment()) % 3;
  float x = col == 0 ? a.x + w : col == 1 ? (a.x + b.x + w) * 0.5f : b.x;
  const float cy = (a.y + b.y) * 0.5f, half = pixels * 0.6f;
  Style s;
  s.color = label->drawColor();
  shape({x + 1.0f * scale, cy - half}, {x + 3.0f * scale, cy + half}, s);
}

void UiRenderer::Impl::drawToast(const Platform::Toast& toast) {
  const float alpha = static_cast<float>(std::clamp(toast.remaining / 0.3, 0.0, 1.0));
  if (!font) return;
  const float pixels = 26.0f * scale;
  const float w = font->width(toast.text, pixels) + 64.0f * scale;
  const float h = 60.0f * scale;
  const glm::vec2 centre = toPx({640.0f, 630.0f});
  const glm::vec2 a = centre - glm::vec2(w, h) * 0.5f, b = centre + glm::vec2(w, h) * 0.5f;
  Style s;
  s.color = glm::vec4(0.06f, 0.07f, 0.1f, 0.88f * alpha);
  s.radius = h * 0.5f;
  shape(a, b, s);
  const float lh = font->lineHeight(pixels);
  text(toast.text, pixels, {std::round(a.x + 32.0f * scale), std::round(centre.y - lh * 0.5f)}, glm::vec4(1, 1, 1, alpha));
}

}  // namespace sl
