#include "game/prefabs/vehicle_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

constexpr float kG = 9.81f;

enum Group { kPaint, kDark, kGlass, kChrome, kLamp, kStripe, kGroups };

sl::MaterialPtr material(const glm::vec4& c, float gloss, const glm::vec3& emissive = glm::vec3(0.0f)) {
  auto m = sl::Material::make(c);
  m->setGloss(gloss);
  m->setEmissive(emissive);
  return m;
}

// Pieces sorted by material; build() joins them into one mesh with a
// submesh per material that has any.
struct Parts {
  std::array<sl::MeshBuilder, kGroups> g;
  std::array<sl::MaterialPtr, kGroups> mats;

  sl::MeshBuilder& operator[](Group i) { return g[i]; }

  PartMesh build() {
    PartMesh out;
    sl::MeshBuilder all;
    bool first = true;
    for (int i = 0; i < kGroups; ++i) {
      if (g[static_cast<size_t>(i)].vertexCount() == 0) continue;
      sl::MeshPtr m = g[static_cast<size_t>(i)].build();
      if (!first) all.beginSubmesh();
      first = false;
      all.append(*m);
      out.materials.push_back(mats[static_cast<size_t>(i)]);
    }
    out.mesh = all.build();
    return out;
  }
};

// A block whose top can be narrower and shorter than its bottom and can
// slope down to the front: cabins, noses, engine covers.
struct Block {
  float x = 0.0f;
  float halfW = 0.5f;
  float topHalfW = -1.0f;  // < 0: as the bottom
  float y0 = 0.0f, y1 = 1.0f;
  float z0 = -0.5f, z1 = 0.5f;
  float topZ0 = NAN, topZ1 = NAN;
  float frontY1 = NAN;  // top height at the front edge
};

void block(sl::MeshBuilder& b, const Block& k) {
  const float thw = k.topHalfW < 0.0f ? k.halfW : k.topHalfW;
  const float tz0 = std::isnan(k.topZ0) ? k.z0 : k.topZ0;
  const float tz1 = std::isnan(k.topZ1) ? k.z1 : k.topZ1;
  const float fy = std::isnan(k.frontY1) ? k.y1 : k.frontY1;
  const glm::vec3 b0(k.x - k.halfW, k.y0, k.z0), b1(k.x + k.halfW, k.y0, k.z0), b2(k.x + k.halfW, k.y0, k.z1),
      b3(k.x - k.halfW, k.y0, k.z1);
  const glm::vec3 t0(k.x - thw, k.y1, tz0), t1(k.x + thw, k.y1, tz0), t2(k.x + thw, fy, tz1), t3(k.x - thw, fy, tz1);
  b.addQuad(t0, t3, t2, t1);  // top
  b.addQuad(b0, b1, b2, b3);  // bottom
  b.addQuad(b3, b2, t2, t3);  // front
  b.addQuad(b1, b0, t0, t1);  // back
  b.addQuad(b2, b1, t1, t2);  // right
  b.addQuad(b0, b3, t3, t0);  // left
}

void box(sl::MeshBuilder& b, const glm::vec3& c, const glm::vec3& s) {
  Block k;
  k.x = c.x;
  k.halfW = s.x * 0.5f;
  k.y0 = c.y - s.y * 0.5f;
  k.y1 = c.y + s.y * 0.5f;
  k.z0 = c.z - s.z * 0.5f;
  k.z1 = c.z + s.z * 0.5f;
  block(b, k);
}

// A square tube from p0 to p1 (roll cages, struts, links).
void bar(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, float thickness) {
  static const sl::MeshPtr unit = sl::meshes::box(glm::vec3(1.0f));
  glm::vec3 d = p1 - p0;
  float len = glm::length(d);
  if (len < 1e-4f) return;
  glm::vec3 z = d / len;
  glm::vec3 up = std::abs(z.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  glm::vec3 x = glm::normalize(glm::cross(up, z));
  glm::vec3 y = glm::cross(z, x);
  glm::mat4 m(glm::vec4(x * thickness, 0), glm::vec4(y * thickness, 0), glm::vec4(z * len, 0),
              glm::vec4((p0 + p1) * 0.5f, 1));
  b.append(*unit, m);
}

// A cylinder along an axis (0 x, 1 y, 2 z).
void cylinder(sl::MeshBuilder& b, const glm::vec3& c, float radius, float length, int axis, int segments = 16) {
  sl::MeshPtr m = sl::meshes::cylinder(radius, length, segments);
  glm::mat4 t = glm::translate(glm::mat4(1.0f), c);
  if (axis == 0) t = glm::rotate(t, glm::half_pi<float>(), glm::vec3(0, 0, 1));
  if (axis == 2) t = glm::rotate(t, glm::half_pi<float>(), glm::vec3(1, 0, 0));
  b.append(*m, t);
}

float wheelWidth(const VehicleModel& s) { return std::clamp(s.wheelRadius * 0.68f, 0.22f, 0.5f); }

// The lower body with wheel arches: full width ahead of, between and behind
// the wheels, a band over each wheel, and a narrow core between the wheels
// of an axle. A nose can slope down to the front.
void archedBody(sl::MeshBuilder& b, const VehicleModel& s, const VehicleBodyLayout& l, float y0, float y1,
                float noseY, float tailInset) {
  const float r = s.wheelRadius;
  const float halfW = s.width * 0.5f;
  const float ar = r * 1.15f;
  const float wheelTop = l.wheelY + r + 0.03f;
  const float zBack = -s.length * 0.5f, zFront = s.length * 0.5f;
  const float core = s.track * 0.5f - wheelWidth(s) * 0.5f - 0.04f;

  Block rear;
  rear.halfW = halfW;
  rear.y0 = y0;
  rear.y1 = y1;
  rear.z0 = zBack;
  rear.z1 = l.rearZ - ar;
  rear.topZ0 = zBack + tailInset;
  block(b, rear);

  Block mid = rear;
  mid.z0 = l.rearZ + ar;
  mid.z1 = l.frontZ - ar;
  mid.topZ0 = NAN;
  block(b, mid);

  Block nose = mid;
  nose.z0 = l.frontZ + ar;
  nose.z1 = zFront;
  nose.topZ1 = zFront - 0.08f;
  nose.frontY1 = noseY;
  block(b, nose);

  for (float z : {l.rearZ, l.frontZ}) {
    Block band;
    band.halfW = halfW;
    band.y0 = std::min(wheelTop, y1);
    band.y1 = std::max(y1, wheelTop + 0.06f);
    band.z0 = z - ar;
    band.z1 = z + ar;
    if (z == l.frontZ && band.y1 > y1) band.frontY1 = band.y1;
    block(b, band);
    Block c;
    c.halfW = std::max(0.1f, core);
    c.y0 = y0;
    c.y1 = band.y0;
    c.z0 = z - ar;
    c.z1 = z + ar;
    block(b, c);
  }
}

void headlights(sl::MeshBuilder& b, float x, float y, float z, float radius) {
  for (float side : {-1.0f, 1.0f}) cylinder(b, {side * x, y, z}, radius, 0.04f, 2, 12);
}

void buggy(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length;
  const float w = wheelWidth(s);
  Block tub;
  tub.halfW = 0.56f;
  tub.topHalfW = 0.5f;
  tub.y0 = c;
  tub.y1 = belt;
  tub.z0 = -1.2f;
  tub.z1 = 1.0f;
  tub.topZ0 = -1.1f;
  block(p[kPaint], tub);
  Block nose;
  nose.halfW = 0.5f;
  nose.topHalfW = 0.34f;
  nose.y0 = c + 0.05f;
  nose.y1 = belt;
  nose.z0 = 1.0f;
  nose.z1 = L * 0.5f;
  nose.topZ1 = L * 0.5f - 0.12f;
  nose.frontY1 = c + 0.24f;
  block(p[kPaint], nose);
  Block cover;
  cover.halfW = 0.5f;
  cover.topHalfW = 0.38f;
  cover.y0 = belt;
  cover.y1 = belt + 0.22f;
  cover.z0 = -L * 0.5f + 0.2f;
  cover.z1 = -0.75f;
  cover.topZ0 = -L * 0.5f + 0.35f;
  block(p[kPaint], cover);
  for (float side : {-1.0f, 1.0f}) {
    for (float z : {l.frontZ, l.rearZ}) {
      Block fender;
      fender.x = side * s.track * 0.5f;
      fender.halfW = w * 0.65f;
      fender.y0 = l.wheelY + s.wheelRadius + 0.04f;
      fender.y1 = fender.y0 + 0.05f;
      fender.z0 = z - s.wheelRadius * 1.05f;
      fender.z1 = z + s.wheelRadius * 1.05f;
      block(p[kPaint], fender);
      // Suspension links from the tub out to the hub.
      bar(p[kDark], {side * 0.5f, c + 0.12f, z + 0.15f}, {side * (s.track * 0.5f - w * 0.5f), l.wheelY, z}, 0.06f);
      bar(p[kDark], {side * 0.5f, belt - 0.05f, z - 0.15f}, {side * (s.track * 0.5f - w * 0.5f), l.wheelY + 0.1f, z},
          0.05f);
      bar(p[kDark], {side * (s.track * 0.5f - w * 0.6f), l.wheelY + s.wheelRadius + 0.05f, z},
          {side * (s.track * 0.5f - w * 0.6f), l.wheelY, z}, 0.04f);
    }
    box(p[kStripe], {side * 0.565f, (c + belt) * 0.5f, 0.0f}, {0.01f, 0.26f, 0.42f});
  }
  box(p[kDark], {0.0f, c + 0.03f, 0.0f}, {1.2f, 0.05f, 2.6f});
  box(p[kDark], {0.0f, belt - 0.02f, -0.35f}, {0.56f, 0.16f, 0.5f});
  box(p[kDark], {0.0f, belt + 0.28f, -0.6f}, {0.56f, 0.6f, 0.12f});
  // Roll cage.
  const float hx = 0.55f;
  for (float side : {-1.0f, 1.0f}) {
    bar(p[kDark], {side * hx, belt, -0.75f}, {side * hx, roof, -0.6f}, 0.07f);
    bar(p[kDark], {side * hx, belt, 0.75f}, {side * hx * 0.9f, roof, 0.35f}, 0.07f);
    bar(p[kDark], {side * hx, roof, -0.6f}, {side * hx * 0.9f, roof, 0.35f}, 0.07f);
    bar(p[kDark], {side * hx, roof, -0.6f}, {side * 0.4f, belt + 0.2f, -L * 0.5f + 0.3f}, 0.06f);
  }
  bar(p[kDark], {-hx, roof, -0.6f}, {hx, roof, -0.6f}, 0.07f);
  bar(p[kDark], {-hx * 0.9f, roof, 0.35f}, {hx * 0.9f, roof, 0.35f}, 0.07f);
  bar(p[kDark], {-hx, roof, -0.6f}, {hx, belt, -0.75f}, 0.05f);
  bar(p[kChrome], {-0.75f, c + 0.2f, L * 0.5f + 0.02f}, {0.75f, c + 0.2f, L * 0.5f + 0.02f}, 0.08f);
  bar(p[kChrome], {-0.6f, c + 0.25f, -L * 0.5f + 0.1f}, {0.6f, c + 0.25f, -L * 0.5f + 0.1f}, 0.08f);
  box(p[kChrome], {0.0f, belt + 0.12f, -1.05f}, {0.6f, 0.28f, 0.5f});
  for (float side : {-1.0f, 1.0f}) cylinder(p[kChrome], {side * 0.18f, belt + 0.05f, -L * 0.5f + 0.05f}, 0.06f, 0.5f, 2);
  headlights(p[kLamp], 0.32f, roof + 0.09f, 0.38f, 0.1f);
  headlights(p[kLamp], 0.22f, c + 0.2f, L * 0.5f - 0.05f, 0.06f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * 0.38f, belt - 0.12f, -1.21f}, {0.16f, 0.09f, 0.03f});
}

void muscle(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  archedBody(p[kPaint], s, l, c, belt, belt - 0.08f, 0.05f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.14f;
  cabin.topHalfW = W * 0.5f - 0.28f;
  cabin.y0 = belt;
  cabin.y1 = roof - 0.04f;
  cabin.z0 = -1.35f;
  cabin.z1 = 0.45f;
  cabin.topZ0 = -0.85f;
  cabin.topZ1 = -0.05f;
  block(p[kGlass], cabin);
  Block top;
  top.halfW = W * 0.5f - 0.27f;
  top.y0 = roof - 0.05f;
  top.y1 = roof;
  top.z0 = -0.88f;
  top.z1 = -0.02f;
  block(p[kPaint], top);
  Block scoop;
  scoop.halfW = 0.26f;
  scoop.topHalfW = 0.2f;
  scoop.y0 = belt;
  scoop.y1 = belt + 0.1f;
  scoop.z0 = 0.8f;
  scoop.z1 = 1.45f;
  scoop.frontY1 = belt + 0.03f;
  block(p[kPaint], scoop);
  box(p[kPaint], {0.0f, belt + 0.05f, -L * 0.5f + 0.18f}, {W - 0.12f, 0.1f, 0.3f});
  for (float side : {-1.0f, 1.0f}) {
    box(p[kStripe], {side * 0.16f, belt + 0.004f, (L * 0.5f - 0.1f + 0.5f) * 0.5f}, {0.14f, 0.01f, L * 0.5f - 0.6f});
    box(p[kStripe], {side * 0.16f, roof + 0.004f, -0.45f}, {0.14f, 0.01f, 0.8f});
    box(p[kStripe], {side * 0.16f, belt + 0.004f, -L * 0.5f + 0.75f}, {0.14f, 0.01f, 0.7f});
    cylinder(p[kChrome], {side * 0.45f, c + 0.1f, -L * 0.5f - 0.05f}, 0.05f, 0.2f, 2);
  }
  box(p[kDark], {0.0f, c + 0.4f, L * 0.5f + 0.005f}, {W - 0.5f, 0.2f, 0.02f});
  box(p[kChrome], {0.0f, c + 0.16f, L * 0.5f + 0.04f}, {W - 0.08f, 0.1f, 0.1f});
  box(p[kChrome], {0.0f, c + 0.16f, -L * 0.5f - 0.04f}, {W - 0.08f, 0.1f, 0.1f});
  headlights(p[kLamp], W * 0.5f - 0.2f, c + 0.4f, L * 0.5f + 0.01f, 0.085f);
  headlights(p[kLamp], W * 0.5f - 0.42f, c + 0.4f, L * 0.5f + 0.01f, 0.075f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * 0.55f, c + 0.42f, -L * 0.5f - 0.005f}, {0.5f, 0.1f, 0.02f});
}

void truck(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  const float w = wheelWidth(s);
  archedBody(p[kPaint], s, l, c, belt, belt - 0.1f, 0.0f);
  Block cab;
  cab.halfW = W * 0.5f - 0.16f;
  cab.topHalfW = W * 0.5f - 0.24f;
  cab.y0 = belt;
  cab.y1 = roof - 0.05f;
  cab.z0 = -0.7f;
  cab.z1 = 0.75f;
  cab.topZ1 = 0.35f;
  block(p[kGlass], cab);
  Block top;
  top.halfW = W * 0.5f - 0.23f;
  top.y0 = roof - 0.06f;
  top.y1 = roof;
  top.z0 = -0.72f;
  top.z1 = 0.37f;
  block(p[kPaint], top);
  const float bedFront = -0.75f, bedBack = -L * 0.5f + 0.04f;
  for (float side : {-1.0f, 1.0f}) {
    box(p[kPaint], {side * (W * 0.5f - 0.06f), belt + 0.18f, (bedFront + bedBack) * 0.5f}, {0.1f, 0.36f, bedFront - bedBack});
    box(p[kDark], {side * 0.45f, c - 0.04f, 0.0f}, {0.14f, 0.16f, L * 0.9f});
    cylinder(p[kChrome], {side * (W * 0.5f - 0.22f), roof - 0.2f, -0.78f}, 0.06f, 1.0f, 1);
    for (float z : {l.frontZ, l.rearZ}) {
      bar(p[kDark], {side * 0.5f, c, z + 0.35f}, {side * (s.track * 0.5f - w * 0.55f), l.wheelY + 0.15f, z}, 0.09f);
      bar(p[kChrome], {side * 0.55f, c + 0.1f, z - 0.3f}, {side * (s.track * 0.5f - w * 0.55f), l.wheelY - 0.1f, z}, 0.07f);
    }
  }
  box(p[kPaint], {0.0f, belt + 0.18f, bedBack + 0.05f}, {W - 0.12f, 0.36f, 0.1f});
  box(p[kDark], {0.0f, belt + 0.02f, (bedFront + bedBack) * 0.5f}, {W - 0.2f, 0.04f, bedFront - bedBack});
  for (float z : {l.frontZ, l.rearZ}) cylinder(p[kDark], {0.0f, l.wheelY, z}, 0.09f, s.track - w, 0);
  bar(p[kChrome], {-W * 0.4f, c + 0.2f, L * 0.5f + 0.12f}, {W * 0.4f, c + 0.2f, L * 0.5f + 0.12f}, 0.09f);
  bar(p[kChrome], {-W * 0.3f, c + 0.2f, L * 0.5f + 0.12f}, {-W * 0.25f, belt + 0.1f, L * 0.5f + 0.02f}, 0.07f);
  bar(p[kChrome], {W * 0.3f, c + 0.2f, L * 0.5f + 0.12f}, {W * 0.25f, belt + 0.1f, L * 0.5f + 0.02f}, 0.07f);
  box(p[kDark], {0.0f, belt - 0.25f, L * 0.5f + 0.005f}, {W - 0.6f, 0.3f, 0.02f});
  box(p[kDark], {0.0f, roof + 0.07f, 0.25f}, {W - 0.5f, 0.1f, 0.12f});
  for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) cylinder(p[kLamp], {x, roof + 0.07f, 0.32f}, 0.07f, 0.04f, 2, 12);
  headlights(p[kLamp], W * 0.5f - 0.3f, belt - 0.2f, L * 0.5f + 0.01f, 0.11f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * (W * 0.5f - 0.2f), belt + 0.05f, bedBack - 0.005f}, {0.2f, 0.22f, 0.02f});
}

void rally(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  const float w = wheelWidth(s);
  archedBody(p[kPaint], s, l, c, belt, belt - 0.14f, 0.0f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.1f;
  cabin.topHalfW = W * 0.5f - 0.22f;
  cabin.y0 = belt;
  cabin.y1 = roof - 0.05f;
  cabin.z0 = -L * 0.5f + 0.2f;
  cabin.z1 = 0.55f;
  cabin.topZ0 = -L * 0.5f + 0.55f;
  cabin.topZ1 = -0.15f;
  block(p[kGlass], cabin);
  Block top;
  top.halfW = W * 0.5f - 0.21f;
  top.y0 = roof - 0.06f;
  top.y1 = roof;
  top.z0 = -L * 0.5f + 0.52f;
  top.z1 = -0.12f;
  block(p[kPaint], top);
  Block scoop;
  scoop.halfW = 0.16f;
  scoop.y0 = roof;
  scoop.y1 = roof + 0.07f;
  scoop.z0 = -0.65f;
  scoop.z1 = -0.25f;
  scoop.frontY1 = roof + 0.01f;
  block(p[kPaint], scoop);
  box(p[kPaint], {0.0f, roof + 0.08f, -L * 0.5f + 0.35f}, {W - 0.15f, 0.04f, 0.36f});
  for (float side : {-1.0f, 1.0f}) {
    bar(p[kDark], {side * 0.55f, roof - 0.1f, -L * 0.5f + 0.45f}, {side * 0.55f, roof + 0.07f, -L * 0.5f + 0.35f}, 0.05f);
    box(p[kStripe], {side * (W * 0.5f + 0.004f), belt - 0.05f, 0.0f}, {0.01f, 0.07f, L - 0.3f});
    box(p[kDark], {side * s.track * 0.5f, c + 0.08f, l.rearZ - s.wheelRadius - 0.08f}, {w, 0.3f, 0.02f});
    box(p[kDark], {side * s.track * 0.5f, c + 0.08f, l.frontZ - s.wheelRadius - 0.08f}, {w, 0.3f, 0.02f});
  }
  box(p[kStripe], {0.0f, belt - 0.07f + 0.004f, L * 0.5f - 0.45f}, {0.3f, 0.01f, 0.6f});
  box(p[kDark], {0.0f, c + 0.12f, L * 0.5f + 0.02f}, {W - 0.1f, 0.16f, 0.06f});
  box(p[kDark], {0.0f, belt - 0.04f, L * 0.5f - 0.2f}, {1.0f, 0.16f, 0.06f});
  for (float x : {-0.36f, -0.12f, 0.12f, 0.36f}) cylinder(p[kLamp], {x, belt - 0.04f, L * 0.5f - 0.16f}, 0.08f, 0.04f, 2, 12);
  headlights(p[kLamp], W * 0.5f - 0.25f, c + 0.34f, L * 0.5f + 0.01f, 0.08f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * (W * 0.5f - 0.2f), belt - 0.12f, -L * 0.5f - 0.005f}, {0.26f, 0.12f, 0.02f});
}

void super(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  archedBody(p[kPaint], s, l, c, belt, c + 0.24f, 0.1f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.24f;
  cabin.topHalfW = W * 0.5f - 0.46f;
  cabin.y0 = belt;
  cabin.y1 = roof;
  cabin.z0 = -0.95f;
  cabin.z1 = 0.95f;
  cabin.topZ0 = -0.55f;
  cabin.topZ1 = 0.05f;
  block(p[kGlass], cabin);
  Block deck;
  deck.halfW = W * 0.5f - 0.26f;
  deck.topHalfW = W * 0.5f - 0.5f;
  deck.y0 = belt;
  deck.y1 = belt + 0.06f;
  deck.z0 = -L * 0.5f + 0.2f;
  deck.z1 = -0.9f;
  deck.frontY1 = roof - 0.06f;
  deck.topZ1 = -0.56f;
  block(p[kPaint], deck);
  box(p[kPaint], {0.0f, roof + 0.06f, -L * 0.5f + 0.28f}, {W - 0.3f, 0.04f, 0.4f});
  for (float side : {-1.0f, 1.0f}) {
    bar(p[kDark], {side * 0.5f, belt + 0.03f, -L * 0.5f + 0.35f}, {side * 0.5f, roof + 0.05f, -L * 0.5f + 0.3f}, 0.05f);
    box(p[kDark], {side * (W * 0.5f + 0.004f), c + 0.3f, l.rearZ + s.wheelRadius + 0.45f}, {0.01f, 0.22f, 0.55f});
    box(p[kLamp], {side * (W * 0.5f - 0.32f), c + 0.26f, L * 0.5f - 0.1f}, {0.36f, 0.04f, 0.03f});
    cylinder(p[kChrome], {side * 0.2f, c + 0.18f, -L * 0.5f - 0.03f}, 0.06f, 0.12f, 2);
  }
  box(p[kStripe], {0.0f, belt + 0.004f, L * 0.5f - 0.55f}, {0.22f, 0.01f, 0.8f});
  box(p[kDark], {0.0f, c + 0.08f, -L * 0.5f + 0.05f}, {W - 0.3f, 0.1f, 0.3f});
  box(p[kDark], {0.0f, c + 0.06f, L * 0.5f - 0.05f}, {W - 0.4f, 0.06f, 0.2f});
  box(brakes, {0.0f, belt - 0.1f, -L * 0.5f - 0.005f}, {W - 0.4f, 0.06f, 0.02f});
}

}  // namespace

VehicleBodyLayout vehicleLayout(const VehicleModel& s) {
  VehicleBodyLayout l;
  const float c = s.clearance;
  switch (s.body) {
    case VehicleBody::Buggy:
      l.restLength = 0.4f, l.stiffness = 34.0f, l.travel = 0.3f;
      l.beltY = c + 0.45f, l.roofY = c + 1.35f;
      break;
    case VehicleBody::Muscle:
      l.restLength = 0.3f, l.stiffness = 42.0f, l.travel = 0.2f;
      l.beltY = c + 0.62f, l.roofY = c + 1.12f;
      break;
    case VehicleBody::Truck:
      l.restLength = 0.55f, l.stiffness = 30.0f, l.travel = 0.4f;
      l.beltY = c + 0.75f, l.roofY = c + 1.5f;
      break;
    case VehicleBody::Rally:
      l.restLength = 0.35f, l.stiffness = 40.0f, l.travel = 0.25f;
      l.beltY = c + 0.6f, l.roofY = c + 1.2f;
      break;
    case VehicleBody::Super:
      l.restLength = 0.24f, l.stiffness = 60.0f, l.travel = 0.15f;
      l.beltY = c + 0.5f, l.roofY = c + 0.95f;
      break;
  }
  // Wheel objects mark the springs' full length; the car's weight takes
  // up the sag, so a car spawned at y = 0 stands on its tyres at once.
  l.wheelY = s.wheelRadius - kG / (4.0f * l.stiffness);
  l.frontZ = s.wheelBase * 0.5f;
  l.rearZ = -s.wheelBase * 0.5f;
  l.exhaust = glm::vec3(0.0f, c + 0.22f, -s.length * 0.5f - 0.1f);
  l.chassisSize = glm::vec3(s.width * 0.9f, l.beltY - c, s.length * 0.94f);
  l.chassisCenter = glm::vec3(0.0f, (c + l.beltY) * 0.5f, 0.0f);
  l.cabinSize = glm::vec3(s.width * 0.7f, std::max(0.1f, l.roofY - l.beltY), s.length * 0.4f);
  l.cabinCenter = glm::vec3(0.0f, (l.beltY + l.roofY) * 0.5f, -0.15f);
  return l;
}

VehicleBodyMesh buildVehicleBody(const VehicleModel& s) {
  VehicleBodyMesh out;
  out.layout = vehicleLayout(s);
  Parts p;
  out.paint = material(s.colour, 0.85f);
  out.paint->setName("Paint");
  p.mats[kPaint] = out.paint;
  p.mats[kDark] = material({0.07f, 0.07f, 0.08f, 1.0f}, 0.25f);
  p.mats[kGlass] = material({0.12f, 0.17f, 0.22f, 1.0f}, 1.0f);
  p.mats[kChrome] = material({0.78f, 0.79f, 0.8f, 1.0f}, 0.95f);
  p.mats[kLamp] = material({1.0f, 0.97f, 0.85f, 1.0f}, 0.5f, {0.9f, 0.88f, 0.75f});
  glm::vec4 stripe = s.body == VehicleBody::Rally ? glm::vec4(0.05f, 0.2f, 0.7f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.95f, 1.0f);
  p.mats[kStripe] = material(stripe, 0.8f);
  sl::MeshBuilder brakes;
  switch (s.body) {
    case VehicleBody::Buggy: buggy(p, s, out.layout, brakes); break;
    case VehicleBody::Muscle: muscle(p, s, out.layout, brakes); break;
    case VehicleBody::Truck: truck(p, s, out.layout, brakes); break;
    case VehicleBody::Rally: rally(p, s, out.layout, brakes); break;
    case VehicleBody::Super: super(p, s, out.layout, brakes); break;
  }
  out.body = p.build();
  out.brakeLights = brakes.build();
  return out;
}

PartMesh buildWheelMesh(const VehicleModel& s) {
  const float r = s.wheelRadius, w = wheelWidth(s);
  const bool offroad = s.body == VehicleBody::Buggy || s.body == VehicleBody::Truck;
  sl::MeshBuilder tyre, rim, hub;
  cylinder(tyre, glm::vec3(0.0f), r * (offroad ? 0.93f : 0.97f), w, 0, 24);
  if (offroad) {
    // Tread blocks, which also show the wheel turning.
    for (int i = 0; i < 16; ++i) {
      float a = static_cast<float>(i) / 16.0f * glm::two_pi<float>();
      glm::vec3 at(0.0f, std::sin(a) * r * 0.95f, std::cos(a) * r * 0.95f);
      glm::vec3 tangent(0.0f, std::cos(a), -std::sin(a));
      bar(tyre, at - tangent * (r * 0.09f), at + tangent * (r * 0.09f), r * 0.1f);
    }
  }
  cylinder(rim, {0.01f, 0.0f, 0.0f}, r * 0.6f, w * 1.02f, 0, 20);
  for (int i = 0; i < 5; ++i) {
    float a = static_cast<float>(i) / 5.0f * glm::two_pi<float>();
    glm::vec3 out(w * 0.52f, std::sin(a) * r * 0.55f, std::cos(a) * r * 0.55f);
    bar(hub, {w * 0.52f, 0.0f, 0.0f}, out, r * 0.1f);
  }
  cylinder(hub, {w * 0.5f, 0.0f, 0.0f}, r * 0.16f, 0.06f, 0, 12);
  PartMesh m;
  sl::MeshBuilder all;
  all.append(*tyre.build());
  all.beginSubmesh();
  all.append(*rim.build());
  all.beginSubmesh();
  all.append(*hub.build());
  m.mesh = all.build();
  m.materials = {material({0.06f, 0.06f, 0.06f, 1.0f}, 0.1f), material({0.75f, 0.76f, 0.78f, 1.0f}, 0.9f),
                 material({0.2f, 0.2f, 0.22f, 1.0f}, 0.6f)};
  return m;
}

}  // namespace game
