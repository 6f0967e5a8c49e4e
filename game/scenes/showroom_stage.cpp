#include "game/scenes/showroom_stage.h"

#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace game {
namespace {

constexpr float kWallRadius = 15.0f;
constexpr float kWallHeight = 9.0f;
constexpr float kRigHeight = 6.2f;
constexpr float kRigRadius = 4.6f;
constexpr int kLamps = 6;

sl::Object& piece(sl::Object& parent, const std::string& name, sl::MeshPtr mesh, sl::MaterialPtr mat,
                  bool shadows = true) {
  sl::Object& o = parent.engine().create(name, &parent);
  o.add<sl::MeshRenderer>(std::move(mesh), std::move(mat)).setCastShadows(shadows);
  return o;
}

sl::MaterialPtr glow(const glm::vec3& colour, float strength) {
  auto m = sl::Material::make(glm::vec4(colour, 1.0f));
  m->setEmissive(colour * strength);
  m->setUnlit(true);
  return m;
}

// A quad facing the turntable's axis (inward).
void inward(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
            const glm::vec4& c0, const glm::vec4& c1) {
  const glm::vec3 mid = (p0 + p1 + p2 + p3) * 0.25f;
  const glm::vec3 out = -glm::vec3(mid.x, 0.0f, mid.z);
  glm::vec3 n = glm::cross(p1 - p0, p3 - p0);
  if (glm::dot(n, out) < 0.0f) {
    inward(b, p0, p3, p2, p1, c0, c1);
    return;
  }
  n = glm::normalize(n);
  const uint32_t a = b.addVertex({p0, n, {0, 0}, c0}), bb = b.addVertex({p1, n, {1, 0}, c0});
  const uint32_t c = b.addVertex({p2, n, {1, 1}, c1}), d = b.addVertex({p3, n, {0, 1}, c1});
  b.addTriangle(a, bb, c);
  b.addTriangle(a, c, d);
}

// The cyclorama: the floor sweeps up into the wall with no corner, darker
// towards the top so the car stands out against it.
sl::MeshPtr backdrop(int segments) {
  sl::MeshBuilder b;
  const int rows = 6;
  for (int i = 0; i < segments; ++i) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(std::sin(a0), 0.0f, std::cos(a0)), d1(std::sin(a1), 0.0f, std::cos(a1));
    for (int r = 0; r < rows; ++r) {
      // A quarter circle of radius 2 m from the floor into the wall, then straight up.
      auto at = [&](int k, const glm::vec3& d) {
        if (k <= 3) {
          const float t = static_cast<float>(k) / 3.0f * glm::half_pi<float>();
          const float rr = kWallRadius - 2.0f + std::sin(t) * 2.0f;
          return d * rr + glm::vec3(0.0f, 2.0f - std::cos(t) * 2.0f, 0.0f);
        }
        const float y = 2.0f + (kWallHeight - 2.0f) * static_cast<float>(k - 3) / static_cast<float>(rows - 3);
        return d * kWallRadius + glm::vec3(0.0f, y, 0.0f);
      };
      auto shade = [&](int k) {
        const float f = 1.0f - 0.75f * static_cast<float>(k) / static_cast<float>(rows);
        return glm::vec4(f, f, f, 1.0f);
      };
      inward(b, at(r, d0), at(r, d1), at(r + 1, d1), at(r + 1, d0), shade(r), shade(r + 1));
    }
  }
  return b.build();
}

// A strip of light round the wall at height y.
sl::MeshPtr ring(float radius, float y, float height, int segments) {
  sl::MeshBuilder b;
  for (int i = 0; i < segments; ++i) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(std::sin(a0), 0.0f, std::cos(a0)), d1(std::sin(a1), 0.0f, std::cos(a1));
    inward(b, d0 * radius + glm::vec3(0, y, 0), d1 * radius + glm::vec3(0, y, 0),
           d1 * radius + glm::vec3(0, y + height, 0), d0 * radius + glm::vec3(0, y + height, 0), glm::vec4(1.0f),
           glm::vec4(1.0f));
  }
  return b.build();
}

// A soft disc of light, brightest in the middle (vertex alpha to 0 at the rim).
sl::MeshPtr pool(float radius, int segments) {
  sl::MeshBuilder b;
  const glm::vec3 up(0, 1, 0);
  const uint32_t c = b.addVertex({glm::vec3(0.0f), up, {0.5f, 0.5f}, glm::vec4(1.0f)});
  std::vector<uint32_t> mid, rim;
  for (int i = 0; i <= segments; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 d(std::cos(a), 0.0f, std::sin(a));
    mid.push_back(b.addVertex({d * radius * 0.55f, up, {0, 0}, glm::vec4(1, 1, 1, 0.6f)}));
    rim.push_back(b.addVertex({d * radius, up, {0, 0}, glm::vec4(1, 1, 1, 0.0f)}));
  }
  for (int i = 0; i < segments; ++i) {
    b.addTriangle(c, mid[static_cast<size_t>(i) + 1], mid[static_cast<size_t>(i)]);
    b.addTriangle(mid[static_cast<size_t>(i)], mid[static_cast<size_t>(i) + 1], rim[static_cast<size_t>(i) + 1]);
    b.addTriangle(mid[static_cast<size_t>(i)], rim[static_cast<size_t>(i) + 1], rim[static_cast<size_t>(i)]);
  }
  return b.build();
}

// A cone along y from radius r0 at +0.5 to r1 at -0.5, open at both ends.
sl::MeshPtr cone(float r0, float r1, int segments) {
  sl::MeshBuilder b;
  for (int i = 0; i < segments; ++i) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(std::sin(a0), 0.0f, std::cos(a0)), d1(std::sin(a1), 0.0f, std::cos(a1));
    const glm::vec3 top(0, 0.5f, 0), bottom(0, -0.5f, 0);
    b.addQuad(d0 * r1 + bottom, d1 * r1 + bottom, d1 * r0 + top, d0 * r0 + top, glm::vec4(1, 1, 1, 1),
              glm::vec2(1.0f));
  }
  return b.build();
}

// A square tube from p0 to p1.
void bar(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, float thickness) {
  static const sl::MeshPtr unit = sl::meshes::box(glm::vec3(1.0f));
  const glm::vec3 d = p1 - p0;
  const float len = glm::length(d);
  if (len < 1e-4f) return;
  const glm::vec3 z = d / len;
  const glm::vec3 up = std::abs(z.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 x = glm::normalize(glm::cross(up, z));
  const glm::vec3 y = glm::cross(z, x);
  b.append(*unit, glm::mat4(glm::vec4(x * thickness, 0), glm::vec4(y * thickness, 0), glm::vec4(z * len, 0),
                            glm::vec4((p0 + p1) * 0.5f, 1)));
}

// The overhead truss: two chords round the turntable joined by diagonals,
// and the cables it hangs from.
sl::MeshPtr truss(int segments) {
  sl::MeshBuilder b;
  for (int i = 0; i < segments; ++i) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(std::sin(a0), 0.0f, std::cos(a0)), d1(std::sin(a1), 0.0f, std::cos(a1));
    const glm::vec3 lo(0, kRigHeight, 0), hi(0, kRigHeight + 0.4f, 0);
    bar(b, d0 * kRigRadius + lo, d1 * kRigRadius + lo, 0.06f);
    bar(b, d0 * kRigRadius + hi, d1 * kRigRadius + hi, 0.06f);
    bar(b, d0 * kRigRadius + lo, d1 * kRigRadius + hi, 0.03f);
    if (i % 6 == 0) bar(b, d0 * kRigRadius + hi, d0 * kRigRadius + glm::vec3(0, kWallHeight + 2.0f, 0), 0.02f);
  }
  return b.build();
}

}  // namespace

void buildShowroomStage(sl::Object& world) {
  sl::Engine& e = world.engine();
  sl::Object& stage = e.create("ShowroomStage", &world);

  auto wall = sl::Material::make({0.19f, 0.19f, 0.26f, 1.0f});
  piece(stage, "Backdrop", backdrop(48), wall, false);
  // Light strips along the foot of the wall and near its top: they read as
  // the room's edges from any angle the camera orbits to.
  piece(stage, "FloorStrip", ring(kWallRadius - 2.05f, 0.02f, 0.08f, 48), glow({0.35f, 0.55f, 1.0f}, 0.9f), false)
      .setLocalPosition({0.0f, 0.0f, 0.0f});
  piece(stage, "WallStrip", ring(kWallRadius - 0.05f, 6.5f, 0.06f, 48), glow({0.9f, 0.55f, 0.25f}, 0.5f), false);

  // The rig and its lamps, each aimed at the car.
  auto metal = sl::Material::make({0.12f, 0.12f, 0.14f, 1.0f});
  metal->setGloss(0.4f);
  piece(stage, "LightRig", truss(36), metal, false);
  const sl::MeshPtr housing = sl::meshes::cylinder(0.22f, 0.45f, 14);
  const sl::MeshPtr lens = sl::meshes::cylinder(0.18f, 0.02f, 14);
  auto lensMat = glow({1.0f, 0.95f, 0.85f}, 1.6f);
  // One side of each shaft at the opacity of its two sides together: a faint
  // shaft covers much of the window, and a software rasteriser pays for
  // every layer it blends.
  auto beam = sl::Material::make({1.0f, 0.95f, 0.85f, 1.0f - (1.0f - 0.035f) * (1.0f - 0.035f)});
  beam->setUnlit(true);
  beam->setTransparent(true);
  const sl::MeshPtr shaftMesh = cone(0.16f, 1.1f, 16);
  for (int i = 0; i < kLamps; ++i) {
    const float a = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) / static_cast<float>(kLamps);
    const glm::vec3 at(std::sin(a) * kRigRadius, kRigHeight - 0.3f, std::cos(a) * kRigRadius);
    const glm::vec3 target(std::sin(a) * 0.8f, 0.6f, std::cos(a) * 0.8f);
    const glm::vec3 dir = glm::normalize(target - at);
    // The cylinder's axis is y: turn it onto the beam.
    const glm::quat aim(glm::vec3(0.0f, -1.0f, 0.0f), dir);
    sl::Object& lamp = piece(stage, "Lamp" + std::to_string(i), housing, metal, false);
    lamp.setLocalPosition(at);
    lamp.setLocalRotation(aim);
    sl::Object& face = piece(lamp, "Lens", lens, lensMat, false);
    face.setLocalPosition({0.0f, -0.235f, 0.0f});
    // A faint shaft of light from the lamp to the floor.
    const float len = glm::length(target - at);
    sl::Object& shaft = piece(stage, "Beam" + std::to_string(i), shaftMesh, beam, false);
    shaft.setLocalPosition((at + target) * 0.5f);
    shaft.setLocalRotation(aim);
    shaft.setLocalScale({1.0f, len, 1.0f});
  }
  // Where the lamps meet: a pool of warm light on the turntable, and a
  // wider, dimmer one on the floor round it.
  auto pooled = sl::Material::make({1.0f, 0.93f, 0.8f, 0.22f});
  pooled->setUnlit(true);
  pooled->setTransparent(true);
  piece(stage, "LightPool", pool(3.6f, 40), pooled, false).setLocalPosition({0.0f, 0.125f, 0.0f});
  auto spill = sl::Material::make({0.75f, 0.8f, 1.0f, 0.12f});
  spill->setUnlit(true);
  spill->setTransparent(true);
  piece(stage, "FloorSpill", pool(8.5f, 40), spill, false).setLocalPosition({0.0f, 0.015f, 0.0f});
}

}  // namespace game
