/*
 * Computes the built-in icons and surfaces pixel by pixel as RGBA bytes, and keeps the GL textures
 * made from them, from image files and from live pictures. A request enters at
 * TextureCache::get(), which tries live keys, then textures already made, then names known to have
 * failed, then the generators, and last a file in the assets folder. A generator answers an
 * unknown name with a picture of width 0, and that sends the request on to the file. Texture id 0
 * means there is nothing to draw. The filter settings are shared by all textures, so changing one
 * goes back over those already uploaded. A GL context must be current from construction to
 * destruction.
 */
#include "engine/render/textures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/media/live_picture.h"
#include "engine/platform/assets.h"

namespace sl {
namespace pictures {
namespace {

constexpr float kPi = 3.14159265f;

// Mixes the bits of x by shifts and wrapping unsigned multiplies. The same input gives the same
// output, so the pictures come out alike on each run.
uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// Smooth value noise that tiles over `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed) {
  // floor, not a plain cast, so a negative coordinate falls in the cell below it and the fraction
  // stays within 0..1.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  auto at = [&](int i, int j) {
    // % keeps the sign in C++, hence the second round: with period 8, -1 becomes 7. Corner 8
    // becomes 0, so the right edge meets the left one without a seam.
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    return static_cast<float>(hash(static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^ seed) & 0xffff) / 65535.0f;
  };
  // Smoothstep weights have zero slope at 0 and 1, so no crease shows where two cells meet.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
  float b = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

// Sums four layers of value noise, each at twice the frequency and half the weight of the one
// before. The period doubles along with the frequency, so each layer still tiles over u and v
// 0..1: base 8 gives 8, 16, 32 and 64 cells. The weights add up to 0.9375, and dividing by that
// brings the result back to 0..1. Each layer shifts the seed by one so that they differ.
float fbm(float u, float v, int base, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = base;
  for (int o = 0; o < 4; ++o) {
    sum += amp * valueNoise(u * static_cast<float>(period), v * static_cast<float>(period), period, seed + static_cast<uint32_t>(o));
    norm += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / norm;
}

// Calls f once per pixel, at the pixel's centre: at size 128 the first u is 0.5 / 128. Row 0 is v
// = 0. Colours are clamped before they become bytes, so f may overshoot 0..1 without wrapping
// round.
Picture fill(int size, const std::function<glm::vec4(float u, float v)>& f) {
  Picture p{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size * 4))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      glm::vec4 c = glm::clamp(f((static_cast<float>(x) + 0.5f) / static_cast<float>(size), (static_cast<float>(y) + 0.5f) / static_cast<float>(size)), 0.0f, 1.0f);
      size_t i = static_cast<size_t>((y * size + x) * 4);
      for (int k = 0; k < 4; ++k) p.rgba[i + static_cast<size_t>(k)] = static_cast<uint8_t>(c[k] * 255.0f + 0.5f);
    }
  }
  return p;
}

// 2D signed distances, in the icon's unit square (0..1, y down).
float sdCircle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
// half is the full half size, rounding included: the box is shrunk by r and then grown by r, so
// the straight sides stay where half puts them and only the corners change.
float sdBox(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r = 0.0f) {
  glm::vec2 d = glm::abs(p - c) - half + glm::vec2(r);
  return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f) - r;
}
// A line with round ends, r being half its thickness. h is the nearest point along a..b, clamped
// to the ends; a and b must differ, as their squared distance is the divisor.
float sdSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  glm::vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
// Takes the distance to the nearest edge and flips the sign at each edge that a sideways ray from
// p crosses. That works for concave outlines such as the stars and for either winding. Needs at
// least one point, and neighbouring points must differ. Distances stay squared until the end, so
// one square root is enough.
float sdPolygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    glm::vec2 e = v[j] - v[i], w = p - v[i];
    glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // One end of the edge counts and the other does not, so a ray through a corner shared by two
    // edges is not counted twice.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
// Ten points 36 degrees apart, outer and inner radius in turn. The first is at -90 degrees, which
// is straight up because y runs down.
std::vector<glm::vec2> starPoints(glm::vec2 c, float outer, float inner) {
  std::vector<glm::vec2> v;
  for (int i = 0; i < 10; ++i) {
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    float r = i % 2 == 0 ? outer : inner;
    v.emplace_back(c.x + std::cos(a) * r, c.y + std::sin(a) * r);
  }
  return v;
}

// A white icon: coverage from a distance, with a shade (0..1 brightness) so
// a tint keeps some inner detail.
struct Shape {
  // Negative inside the shape, in units of the icon's width.
  float d;
  float shade = 1.0f;
};
Picture icon(const std::function<Shape(glm::vec2)>& f) {
  const int size = 128;
  const float px = 1.0f / static_cast<float>(size);
  return fill(size, [&](float u, float v) {
    Shape s = f({u, v});
    // The edge fades over 1.2 pixels: d = 0 gives half coverage, 0.6 pixels inside gives 1 and 0.6
    // pixels outside gives 0.
    float a = std::clamp(0.5f - s.d / (px * 1.2f), 0.0f, 1.0f);
    // Clear pixels keep the shade as their colour, so filtering across the edge does not mix in
    // black.
    return glm::vec4(glm::vec3(s.shade), a);
  });
}

// The shapes are built from distances: min joins two, max with a negated one cuts it out, abs(d) -
// t leaves an outline 2t thick, and subtracting a constant grows and rounds. A name not handled
// here gives an empty picture. A new icon also needs its name in kIcons.
Picture makeIcon(const std::string& n) {
  if (n == "ui/circle") return icon([](glm::vec2 p) { return Shape{sdCircle(p, {0.5f, 0.5f}, 0.48f)}; });
  if (n == "ui/star" || n == "ui/star-empty") {
    const bool empty = n == "ui/star-empty";
    // Both outlines are made once and captured, not rebuilt for each of the 128 x 128 pixels.
    auto pts = starPoints({0.5f, 0.54f}, 0.47f, 0.2f);
    auto inner = starPoints({0.5f, 0.54f}, 0.33f, 0.14f);
    return icon([pts, inner, empty](glm::vec2 p) {
      float d = sdPolygon(p, pts) + 0.015f;
      // Keeps the band from d = -0.06 to 0, so the outline lies inside the full star's edge and
      // both icons have the same outer size.
      if (empty) return Shape{std::abs(d + 0.03f) - 0.03f};
      // A lighter inner star for a little depth.
      return Shape{d, sdPolygon(p, inner) < 0 ? 1.0f : 0.82f};
    });
  }
  if (n == "ui/lock") {
    return icon([](glm::vec2 p) {
      float body = sdBox(p, {0.5f, 0.66f}, {0.32f, 0.26f}, 0.07f);
      float ring = std::abs(sdCircle(p, {0.5f, 0.4f}, 0.19f)) - 0.055f;
      // 1.0 counts as far outside, so the min below ignores this half of the ring. The body starts
      // at y = 0.40, just above the cut at 0.42, and hides the cut end.
      if (p.y > 0.42f) ring = 1.0f;
      float hole = std::min(sdCircle(p, {0.5f, 0.62f}, 0.06f), sdBox(p, {0.5f, 0.72f}, {0.025f, 0.08f}));
      float d = std::max(std::min(body, ring), -hole);
      return Shape{d};
    });
  }
  if (n == "ui/coin") {
    return icon([](glm::vec2 p) {
      float d = sdCircle(p, {0.5f, 0.5f}, 0.46f);
      float ring = std::abs(sdCircle(p, {0.5f, 0.5f}, 0.36f)) - 0.025f;
      float star = sdPolygon(p, starPoints({0.5f, 0.52f}, 0.22f, 0.1f));
      float shade = ring < 0 || star < 0 ? 0.72f : 1.0f;
      return Shape{d, shade};
    });
  }
  if (n == "ui/arrow-left" || n == "ui/arrow-right") {
    const bool left = n == "ui/arrow-left";
    return icon([left](glm::vec2 p) {
      // The arrow is drawn pointing right; mirroring the sample point turns it left.
      if (left) p.x = 1.0f - p.x;
      float d = std::min(sdSegment(p, {0.34f, 0.18f}, {0.68f, 0.5f}, 0.09f), sdSegment(p, {0.68f, 0.5f}, {0.34f, 0.82f}, 0.09f));
      return Shape{d};
    });
  }
  if (n == "ui/pause") {
    return icon([](glm::vec2 p) {
      return Shape{std::min(sdBox(p, {0.33f, 0.5f}, {0.1f, 0.34f}, 0.05f), sdBox(p, {0.67f, 0.5f}, {0.1f, 0.34f}, 0.05f))};
    });
  }
  if (n == "ui/play") {
    return icon([](glm::vec2 p) { return Shape{sdPolygon(p, {{0.3f, 0.16f}, {0.84f, 0.5f}, {0.3f, 0.84f}}) - 0.03f}; });
  }
  if (n == "ui/check") {
    return icon([](glm::vec2 p) {
      return Shape{std::min(sdSegment(p, {0.18f, 0.52f}, {0.42f, 0.76f}, 0.08f), sdSegment(p, {0.42f, 0.76f}, {0.84f, 0.26f}, 0.08f))};
    });
  }
  if (n == "ui/close") {
    return icon([](glm::vec2 p) {
      return Shape{std::min(sdSegment(p, {0.2f, 0.2f}, {0.8f, 0.8f}, 0.08f), sdSegment(p, {0.8f, 0.2f}, {0.2f, 0.8f}, 0.08f))};
    });
  }
  if (n == "ui/home") {
    return icon([](glm::vec2 p) {
      float roof = sdPolygon(p, {{0.5f, 0.1f}, {0.92f, 0.48f}, {0.08f, 0.48f}}) - 0.02f;
      float house = sdBox(p, {0.5f, 0.66f}, {0.3f, 0.24f}, 0.03f);
      float door = sdBox(p, {0.5f, 0.76f}, {0.08f, 0.15f}, 0.02f);
      return Shape{std::max(std::min(roof, house), -door)};
    });
  }
  if (n == "ui/restart") {
    return icon([](glm::vec2 p) {
      glm::vec2 c(0.5f, 0.53f);
      float ring = std::abs(sdCircle(p, c, 0.3f)) - 0.07f;
      // Open at the top right, with a head there.
      glm::vec2 q = p - c;
      float ang = std::atan2(q.y, q.x);
      // With y down, negative angles are above the centre: this clears from just past straight up
      // to about 20 degrees above the right.
      if (ang < -0.35f && ang > -1.6f) ring = 1.0f;
      float head = sdPolygon(p, {{0.53f, 0.05f}, {0.74f, 0.24f}, {0.5f, 0.36f}});
      return Shape{std::min(ring, head)};
    });
  }
  if (n == "ui/gear") {
    return icon([](glm::vec2 p) {
      glm::vec2 q = p - glm::vec2(0.5f);
      float ang = std::atan2(q.y, q.x);
      // Eight teeth, as the cosine goes round eight times. Tripling and clamping it flattens the
      // tops and gaps and steepens the flanks, with the radius going between 0.29 and 0.43.
      float teeth = 0.36f + 0.07f * std::clamp(std::cos(ang * 8.0f) * 3.0f, -1.0f, 1.0f);
      float d = glm::length(q) - teeth;
      return Shape{std::max(d, -sdCircle(p, {0.5f, 0.5f}, 0.14f))};
    });
  }
  if (n == "ui/sound" || n == "ui/music") {
    const bool music = n == "ui/music";
    return icon([music](glm::vec2 p) {
      if (music) {
        float heads = std::min(sdCircle(p, {0.3f, 0.74f}, 0.12f), sdCircle(p, {0.72f, 0.66f}, 0.12f));
        float stems = std::min(sdBox(p, {0.39f, 0.46f}, {0.035f, 0.28f}), sdBox(p, {0.81f, 0.38f}, {0.035f, 0.28f}));
        float beam = sdPolygon(p, {{0.36f, 0.16f}, {0.845f, 0.08f}, {0.845f, 0.2f}, {0.36f, 0.28f}});
        return Shape{std::min(std::min(heads, stems), beam)};
      }
      float body = sdPolygon(p, {{0.12f, 0.38f}, {0.3f, 0.38f}, {0.52f, 0.16f}, {0.52f, 0.84f}, {0.3f, 0.62f}, {0.12f, 0.62f}});
      glm::vec2 q = p - glm::vec2(0.52f, 0.5f);
      float waves = 1.0f;
      // Keeps the two arcs to a wedge facing right, a little over 45 degrees each way from the
      // speaker's mouth.
      if (q.x > 0.05f && std::abs(q.y) < q.x * 1.1f) {
        waves = std::min(std::abs(glm::length(q) - 0.18f) - 0.04f, std::abs(glm::length(q) - 0.33f) - 0.04f);
      }
      return Shape{std::min(body, waves)};
    });
  }
  if (n == "ui/wheel") {
    return icon([](glm::vec2 p) {
      float rim = std::abs(sdCircle(p, {0.5f, 0.5f}, 0.4f)) - 0.065f;
      float hub = sdCircle(p, {0.5f, 0.5f}, 0.1f);
      float spokes = std::min(sdSegment(p, {0.12f, 0.5f}, {0.88f, 0.5f}, 0.05f), sdSegment(p, {0.5f, 0.5f}, {0.5f, 0.9f}, 0.05f));
      return Shape{std::min(std::min(rim, hub), spokes), rim < 0 ? 1.0f : 0.85f};
    });
  }
  if (n == "ui/pedal-gas" || n == "ui/pedal-brake") {
    const bool gas = n == "ui/pedal-gas";
    return icon([gas](glm::vec2 p) {
      glm::vec2 half = gas ? glm::vec2(0.24f, 0.44f) : glm::vec2(0.4f, 0.3f);
      float pad = sdBox(p, {0.5f, 0.5f}, half, 0.08f);
      // Grooves across the pad.
      float grooves = 1.0f;
      for (int i = -2; i <= 2; ++i) {
        // Five grooves, spaced to fit each pad: y = 0.2..0.8 on the tall one, 0.3..0.7 on the wide
        // one.
        float y = 0.5f + static_cast<float>(i) * (gas ? 0.15f : 0.1f);
        grooves = std::min(grooves, sdBox(p, {0.5f, y}, {half.x - 0.08f, 0.018f}));
      }
      return Shape{pad, grooves < 0 ? 0.7f : 1.0f};
    });
  }
  if (n == "ui/nitro") {
    return icon([](glm::vec2 p) {
      // A flame: a drop with an inner core.
      glm::vec2 q = p - glm::vec2(0.5f, 0.62f);
      float drop = glm::length(q * glm::vec2(1.0f, 0.9f)) - 0.27f;
      float tip = sdPolygon(p, {{0.5f, 0.06f}, {0.76f, 0.55f}, {0.24f, 0.55f}});
      float core = glm::length((p - glm::vec2(0.5f, 0.68f)) * glm::vec2(1.0f, 0.8f)) - 0.12f;
      return Shape{std::min(drop, tip), core < 0 ? 1.0f : 0.8f};
    });
  }
  if (n == "ui/steer-left" || n == "ui/steer-right") {
    const bool left = n == "ui/steer-left";
    return icon([left](glm::vec2 p) {
      // Mirrored the other way round from the arrow icons: this triangle is drawn pointing left.
      if (!left) p.x = 1.0f - p.x;
      return Shape{sdPolygon(p, {{0.14f, 0.5f}, {0.78f, 0.14f}, {0.78f, 0.86f}}) - 0.04f};
    });
  }
  if (n == "ui/tilt") {
    // A phone leaning to the right, with its screen.
    return icon([](glm::vec2 p) {
      const float c = std::cos(0.42f), sn = std::sin(0.42f);
      const glm::vec2 d = p - glm::vec2(0.5f);
      // Turns the sample point back by 0.42 radians (about 24 degrees), which leans the shape
      // itself clockwise, so the parts below can be laid out upright.
      const glm::vec2 q = glm::vec2(c * d.x + sn * d.y, -sn * d.x + c * d.y) + glm::vec2(0.5f);
      float body = std::abs(sdBox(q, {0.5f, 0.5f}, {0.2f, 0.36f}, 0.06f)) - 0.04f;
      float button = sdCircle(q, {0.5f, 0.77f}, 0.035f);
      return Shape{std::min(body, button)};
    });
  }
  if (n == "ui/buttons") {
    // Two touch buttons side by side, each with its arrow.
    return icon([](glm::vec2 p) {
      // The outline thickness is taken off after the min, so one subtraction serves both keys.
      float keys = std::min(std::abs(sdBox(p, {0.27f, 0.5f}, {0.2f, 0.2f}, 0.05f)),
                            std::abs(sdBox(p, {0.73f, 0.5f}, {0.2f, 0.2f}, 0.05f))) - 0.035f;
      float arrows = std::min(sdPolygon(p, {{0.2f, 0.5f}, {0.33f, 0.41f}, {0.33f, 0.59f}}),
                              sdPolygon(p, {{0.8f, 0.5f}, {0.67f, 0.41f}, {0.67f, 0.59f}}));
      return Shape{std::min(keys, arrows)};
    });
  }
  if (n == "ui/more") {
    // Four app tiles.
    return icon([](glm::vec2 p) {
      float d = 1.0f;
      for (float x : {0.3f, 0.7f}) {
        for (float y : {0.3f, 0.7f}) d = std::min(d, sdBox(p, {x, y}, {0.15f, 0.15f}, 0.05f));
      }
      return Shape{d};
    });
  }
  if (n == "ui/podium") {
    // Three steps, the winner's in the middle.
    return icon([](glm::vec2 p) {
      // Centre plus half height is 0.88 for all three blocks, so they stand on one line; keep that
      // sum when changing a height.
      float d = std::min(sdBox(p, {0.5f, 0.56f}, {0.14f, 0.32f}, 0.02f), sdBox(p, {0.2f, 0.7f}, {0.13f, 0.18f}, 0.02f));
      d = std::min(d, sdBox(p, {0.8f, 0.76f}, {0.13f, 0.12f}, 0.02f));
      return Shape{d};
    });
  }
  if (n == "ui/trophy") {
    return icon([](glm::vec2 p) {
      float cup = std::max(sdCircle(p, {0.5f, 0.3f}, 0.28f), p.y - 0.46f);
      cup = std::min(cup, sdBox(p, {0.5f, 0.22f}, {0.28f, 0.08f}));
      float handles = std::abs(sdCircle(p, {0.5f, 0.3f}, 0.34f)) - 0.035f;
      // Leaves only the parts of the ring that stick out at the sides of the cup, above its lower
      // end.
      if (std::abs(p.x - 0.5f) < 0.24f || p.y > 0.44f) handles = 1.0f;
      float stem = sdBox(p, {0.5f, 0.62f}, {0.05f, 0.1f});
      float base = sdBox(p, {0.5f, 0.8f}, {0.22f, 0.07f}, 0.03f);
      return Shape{std::min(std::min(cup, handles), std::min(stem, base))};
    });
  }
  if (n == "ui/cash") {
    return icon([](glm::vec2 p) {
      float note = sdBox(p, {0.5f, 0.5f}, {0.44f, 0.26f}, 0.04f);
      float disc = sdCircle(p, {0.5f, 0.5f}, 0.13f);
      return Shape{note, disc < 0 ? 0.75f : 1.0f};
    });
  }
  if (n == "ui/hand") {
    // A hand pointing up with its index finger: the tutorials' tap hint.
    return icon([](glm::vec2 p) {
      float finger = sdSegment(p, {0.44f, 0.12f}, {0.44f, 0.55f}, 0.085f);
      float palm = sdBox(p, {0.56f, 0.7f}, {0.21f, 0.2f}, 0.1f);
      float thumb = sdSegment(p, {0.36f, 0.66f}, {0.2f, 0.5f}, 0.075f);
      float knuckles = std::min(sdCircle(p, {0.62f, 0.5f}, 0.08f), sdCircle(p, {0.74f, 0.54f}, 0.075f));
      float hand = std::min(std::min(finger, palm), std::min(thumb, knuckles));
      float nail = sdBox(p, {0.44f, 0.15f}, {0.04f, 0.035f}, 0.02f);
      return Shape{hand, nail < 0 ? 0.8f : 1.0f};
    });
  }
  if (n == "ui/glow") {
    return fill(64, [](float u, float v) {
      float d = glm::length(glm::vec2(u, v) - glm::vec2(0.5f)) * 2.0f;
      // Reaches 0 at the middle of each side, so no square border shows. Squared below: halfway
      // out the alpha is 0.25.
      float a = std::clamp(1.0f - d, 0.0f, 1.0f);
      return glm::vec4(1, 1, 1, a * a);
    });
  }
  return {};
}

// Makes an opaque 256 x 256 picture, or an empty one for a name not handled here. A new surface
// also needs its name in kSurfaces, and in isNoise() if it has no pattern to lose.
Picture makeSurface(const std::string& n) {
  const int size = 256;
  if (n == "checker") {
    return fill(size, [](float u, float v) {
      // An even number of squares each way keeps the colours alternating where the picture
      // repeats.
      int c = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
      float grain = fbm(u, v, 16, 7) * 0.12f;
      float g = (c ? 0.93f : 0.78f) - grain;
      return glm::vec4(g, g, g, 1);
    });
  }
  if (n == "finish") {
    return fill(size, [](float u, float v) {
      int c = (static_cast<int>(u * 4) + static_cast<int>(v * 4)) % 2;
      float g = c ? 0.95f : 0.08f;
      return glm::vec4(g, g, g, 1);
    });
  }
  if (n == "stripes") {
    // Kerb: red and white bands across u, with a soft edge.
    return fill(size, [](float u, float v) {
      float band = std::fmod(u * 2.0f, 1.0f);
      bool red = band < 0.5f;
      float shade = 1.0f - 0.1f * fbm(u, v, 8, 3);
      glm::vec3 c = red ? glm::vec3(0.86f, 0.12f, 0.1f) : glm::vec3(0.96f, 0.96f, 0.94f);
      return glm::vec4(c * shade, 1);
    });
  }
  if (n == "asphalt") {
    return fill(size, [](float u, float v) {
      float n = fbm(u, v, 8, 11);
      // Hashed without smoothing between neighbours, this gives grain one pixel wide over the soft
      // patches of n.
      float fine = static_cast<float>(hash(static_cast<uint32_t>(u * 4096) * 31u + static_cast<uint32_t>(v * 4096)) & 0xff) / 255.0f;
      float g = 0.36f + 0.12f * n + 0.06f * fine;
      return glm::vec4(g, g, g * 1.03f, 1);
    });
  }
  if (n == "road") {
    // Asphalt with white edge lines and a dashed centre line; v runs along the road.
    return fill(size, [](float u, float v) {
      float n = fbm(u, v, 8, 11);
      float g = 0.34f + 0.12f * n;
      glm::vec3 c(g, g, g * 1.03f);
      bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
      // The line is 3% of the width, with two dashes to a repeat of the picture, each a quarter of
      // v long.
      bool centre = std::abs(u - 0.5f) < 0.015f && std::fmod(v * 2.0f, 1.0f) < 0.5f;
      if (edge || centre) c = glm::vec3(0.92f);
      return glm::vec4(c, 1);
    });
  }
  if (n == "grass") {
    return fill(size, [](float u, float v) {
      float n = fbm(u, v, 8, 5);
      float blades = static_cast<float>(hash(static_cast<uint32_t>(u * 512) * 131u + static_cast<uint32_t>(v * 512)) & 0xff) / 255.0f;
      glm::vec3 c = glm::mix(glm::vec3(0.28f, 0.52f, 0.2f), glm::vec3(0.42f, 0.66f, 0.26f), n) * (0.92f + 0.08f * blades);
      return glm::vec4(c, 1);
    });
  }
  if (n == "noise") {
    return fill(size, [](float u, float v) {
      float g = 0.8f + 0.2f * fbm(u, v, 8, 19);
      return glm::vec4(g, g, g, 1);
    });
  }
  if (n == "sand") {
    // Wind ripples bent by noise, for the material's colour to tint.
    return fill(size, [](float u, float v) {
      float n = fbm(u, v, 8, 29);
      float ripple = 0.5f + 0.5f * std::sin((v * 34.0f + u * 9.0f + n * 5.0f) * 6.2831f / 4.0f);
      // Stays within 0.80..1.0, light enough that the tint decides the colour.
      float g = 0.80f + 0.10f * ripple + 0.10f * n;
      return glm::vec4(g, g * 0.98f, g * 0.94f, 1);
    });
  }
  if (n == "snow") {
    // Soft drifts with the odd glint.
    return fill(size, [](float u, float v) {
      float n = fbm(u, v, 8, 37);
      // Ten zero bits come up about once in 1024, so some 64 of the 65536 pixels glint.
      float glint = (hash(static_cast<uint32_t>(u * 1024) * 977u + static_cast<uint32_t>(v * 1024)) & 0x3ff) == 0 ? 0.1f : 0.0f;
      float g = std::min(1.0f, 0.86f + 0.12f * n + glint);
      return glm::vec4(g * 0.97f, g * 0.99f, g, 1);
    });
  }
  if (n == "dots") {
    return fill(size, [](float u, float v) {
      glm::vec2 c = glm::fract(glm::vec2(u, v) * 8.0f) - glm::vec2(0.5f);
      float g = glm::length(c) < 0.25f ? 0.75f : 1.0f;
      return glm::vec4(g, g, g, 1);
    });
  }
  if (n == "wood") {
    return fill(size, [](float u, float v) {
      // fmod climbs and then drops back to 0, so each band fades from dark to light and ends in a
      // sharp line. The noise shifts the six bands by up to two band widths.
      float ring = std::fmod((u * 6.0f + fbm(u, v, 4, 23) * 2.0f), 1.0f);
      glm::vec3 c = glm::mix(glm::vec3(0.55f, 0.36f, 0.2f), glm::vec3(0.72f, 0.5f, 0.3f), ring);
      // Four planks to a repeat, each 64 pixels high; 3% of that darkens the first two rows as the
      // gap.
      bool plank = std::fmod(v * 4.0f, 1.0f) < 0.03f;
      return glm::vec4(plank ? c * 0.6f : c, 1);
    });
  }
  return {};
}

// Must be kept in step with the tests in makeSurface(), as kIcons must with makeIcon(). make()
// would still draw a name left out here, but builtInNames() and isBuiltIn() would not know it.
const char* const kSurfaces[] = {"checker", "finish", "stripes", "asphalt", "road", "grass", "noise", "sand", "snow",
                                 "dots",    "wood"};
const char* const kIcons[] = {"ui/circle", "ui/star",  "ui/star-empty", "ui/lock",        "ui/coin",       "ui/arrow-left",
                              "ui/arrow-right", "ui/pause", "ui/play",  "ui/check",       "ui/close",      "ui/home",
                              "ui/restart", "ui/gear",  "ui/sound",     "ui/music",       "ui/wheel",      "ui/pedal-gas",
                              "ui/pedal-brake", "ui/nitro", "ui/steer-left", "ui/steer-right", "ui/cash", "ui/glow",
                              "ui/tilt", "ui/buttons", "ui/more", "ui/podium", "ui/trophy", "ui/hand"};

}  // namespace

// The prefix alone picks the generator, so an unknown name starting with "ui/" is not looked for
// among the surfaces. Callers tell a failure by width 0.
Picture make(const std::string& name) {
  if (name.rfind("ui/", 0) == 0) return makeIcon(name);
  return makeSurface(name);
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept.
const std::vector<std::string>& builtInNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v(std::begin(kSurfaces), std::end(kSurfaces));
    v.insert(v.end(), std::begin(kIcons), std::end(kIcons));
    return v;
  }();
  return names;
}

// Tells which surfaces may be drawn from a single mipmap level. Whole names are compared, so an
// image file's path does not match by containing one of these words.
bool isNoise(const std::string& name) {
  // Sand's ripples and the road's lines are patterns; these are not.
  for (const char* n : {"asphalt", "grass", "noise", "snow"}) {
    if (name == n) return true;
  }
  return false;
}

bool isBuiltIn(const std::string& name) {
  const auto& n = builtInNames();
  return std::find(n.begin(), n.end(), name) != n.end();
}

}  // namespace pictures

// upload() reads trilinear_, so that member must have its value before this body runs.
TextureCache::TextureCache() {
  Picture w{1, 1, {255, 255, 255, 255}};
  white_ = upload(w, true);
}

// GL ignores id 0, so a live entry that has not received pixels yet does no harm here.
TextureCache::~TextureCache() {
  for (auto& [name, tex] : textures_) glDeleteTextures(1, &tex);
  for (auto& [key, t] : live_) glDeleteTextures(1, &t.texture);
  glDeleteTextures(1, &white_);
}

GLuint TextureCache::upload(const Picture& p, bool repeat) { return upload(p.width, p.height, p.rgba.data(), repeat); }

// rgba must hold width * height * 4 bytes with no gaps between rows. The new texture is left bound
// and belongs to the caller.
GLuint TextureCache::upload(int width, int height, const uint8_t* rgba, bool repeat) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Made after level 0 is filled, as it is computed from it. Both minifying filters below read the
  // smaller levels, and without them the texture would be incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, trilinear_ ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Icons and live pictures clamp, so filtering at one border does not pick up colour from the
  // opposite one.
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return tex;
}

void TextureCache::applyFilter(const std::string& name, GLuint tex) const {
  glBindTexture(GL_TEXTURE_2D, tex);
  // One level: nothing to choose per pixel (the levels are made below 256).
  const bool one = noiseLevel_ >= 0 && pictures::isNoise(name);
  // Base and top level are set to the same number, which pins sampling to one size: level 2 of a
  // 256 picture is its 64 x 64 copy. A negative noiseLevel_ turns this off.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, one ? noiseLevel_ : 0);
  // 1000 is GL's own default, so this also undoes an earlier pin.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, one ? noiseLevel_ : 1000);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  one ? GL_LINEAR : trilinear_ ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
}

void TextureCache::setTrilinear(bool on) {
  if (on == trilinear_) return;
  // Set before the loops, because applyFilter() reads it; later uploads pick it up by themselves.
  trilinear_ = on;
  for (const auto& [name, tex] : textures_) applyFilter(name, tex);
  for (const auto& [key, t] : live_) applyFilter(key, t.texture);
  applyFilter("", white_);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A negative level goes back to normal mipmapping. The level must exist in the picture: 256 x 256
// ones go down to level 8, a single pixel.
void TextureCache::setNoiseLevel(int level) {
  if (level == noiseLevel_) return;
  noiseLevel_ = level;
  for (const auto& [name, tex] : textures_) {
    if (pictures::isNoise(name)) applyFilter(name, tex);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Gives the texture of a live picture, uploading only when its version has changed. The id can
// change when the picture's size does, so callers should ask again for each draw rather than keep
// it.
GLuint TextureCache::live(const std::string& key) {
  const media::LivePicture::Entry* e = media::LivePicture::find(key);
  auto it = live_.find(key);
  // The clean-up runs only for a key without an entry, so the usual call costs two lookups. Until
  // then the textures of vanished pictures stay in memory.
  if (it == live_.end()) {
    // A new key: drop the textures of pictures that are gone.
    for (auto j = live_.begin(); j != live_.end();) {
      if (!media::LivePicture::find(j->first)) {
        glDeleteTextures(1, &j->second.texture);
        // erase() hands back the next entry; j itself is no longer valid after it.
        j = live_.erase(j);
      } else {
        ++j;
      }
    }
    // No entry is stored for a key without a picture, so the next call looks again and finds it
    // once it exists.
    if (!e) return 0;
    it = live_.emplace(key, LiveTexture{}).first;
  }
  // The entry may outlive its picture, so e is tested again: a picture that is gone or has no
  // pixels yet is not drawn, even if an old texture remains.
  if (!e || e->pixels.empty()) return 0;
  if (it->second.version != e->version) {
    LiveTexture& t = it->second;
    const media::Pixels& px = e->pixels;
    // Reusing the storage saves a new allocation per frame and keeps the id and its filter
    // settings. The smaller levels must be made again, or they would still show the old frame.
    if (t.texture && t.width == px.width && t.height == px.height) {
      // A video frame: same size, new pixels.
      glBindTexture(GL_TEXTURE_2D, t.texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, px.width, px.height, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba.data());
      glGenerateMipmap(GL_TEXTURE_2D);
    } else {
      if (t.texture) glDeleteTextures(1, &t.texture);
      t.texture = upload(px.width, px.height, px.rgba.data(), false);
      t.width = px.width;
      t.height = px.height;
    }
    // Noted last, for both ways of uploading, so the same pixels are not sent again.
    t.version = e->version;
  }
  return it->second.texture;
}

// Returns the texture for a name, making it on first use. The cache keeps ownership, so callers
// must not delete it.
GLuint TextureCache::get(const std::string& name) {
  if (name.empty()) return 0;
  // Comes before the cache because a live picture changes under the same name; textures_ holds
  // only pictures that stay as they are.
  if (media::LivePicture::isLiveKey(name)) return live(name);
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  // A failure is remembered, so the disk is not read and the warning not logged again at each
  // draw. A file added later is not noticed by this cache.
  if (missing_.count(name)) return 0;
  // Built-in names come first, so a file of the same name is not used.
  Picture p = pictures::make(name);
  // Goes by the name alone, so an image file under "ui/" is clamped like the drawn icons.
  bool repeat = name.rfind("ui/", 0) != 0;
  if (p.width == 0) {
    // An image file in the assets folder.
    const std::string path = (Assets::root() / name).string();
    SDL_Surface* s = IMG_Load(path.c_str());
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, which is what upload()
    // tells GL. The result is a new surface, so the loaded one can be freed at once.
    SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (s) SDL_FreeSurface(s);
    // Covers both a file that could not be loaded and one that could not be converted.
    if (!rgba) {
      log::warning("Renderer: no texture or image file \"" + name + "\"; drawn without it");
      missing_.insert(name);
      return 0;
    }
    p.width = rgba->w;
    p.height = rgba->h;
    p.rgba.resize(static_cast<size_t>(p.width * p.height * 4));
    // Copied row by row because pitch, a surface row's length in bytes, can be more than width *
    // 4, while upload() expects rows without gaps.
    for (int y = 0; y < p.height; ++y) {
      std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, p.width * 4,
                  p.rgba.begin() + static_cast<ptrdiff_t>(y * p.width * 4));
    }
    SDL_FreeSurface(rgba);
  }
  GLuint tex = upload(p, repeat);
  // upload() does not know the name and sets the normal filter, so a noise surface made after
  // setNoiseLevel() gets its pinned level here.
  if (pictures::isNoise(name)) applyFilter(name, tex);
  textures_.emplace(name, tex);
  return tex;
}

}  // namespace sl
