/*
 * Builds the materials and meshes that a course is drawn with, in the colours of its theme. A
 * request by theme name goes through two caches: one finds the theme's description, the other
 * holds the finished art, which is assembled on the first request and shared from then on. The
 * mesh helpers join simple solids into one mesh per prop, with the colours in the mesh itself, so
 * one material can draw a many-coloured prop. Trees, rocks and coins also get a coarser mesh for
 * drawing far away.
 */
#include "game/courses/course_art.h"

#include <map>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

using sl::Material;
using sl::MeshBuilder;
using sl::MeshPtr;
namespace meshes = sl::meshes;

glm::mat4 at(const glm::vec3& p, const glm::vec3& scale = glm::vec3(1.0f)) {
  return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

// Turns the part about its own centre, then moves it to p.
glm::mat4 turned(const glm::vec3& p, float degrees, const glm::vec3& axis) {
  return glm::rotate(glm::translate(glm::mat4(1.0f), p), glm::radians(degrees), axis);
}

sl::MaterialPtr mat(const glm::vec4& color, const std::string& texture = {}, glm::vec2 scale = glm::vec2(1.0f)) {
  auto m = Material::make(color, texture);
  m->setTextureScale(scale);
  return m;
}

sl::MaterialPtr glowing(const glm::vec4& color, const glm::vec3& emissive, float gloss = 0.6f) {
  auto m = Material::make(color);
  m->setEmissive(emissive);
  m->setGloss(gloss);
  return m;
}

// far: the few-sided stand-in drawn at a distance, same shape and size.
MeshPtr treeMesh(const CourseTheme& p, bool far) {
  MeshBuilder b;
  const int round = far ? 5 : 8;
  if (p.scenery == CourseTheme::Scenery::Cacti) {
    b.append(*meshes::cylinder(0.45f, 5.0f, far ? 6 : 10, p.crown), at({0, 2.5f, 0}));
    b.append(*meshes::cylinder(0.3f, 2.0f, round, p.crown), at({0.9f, 3.0f, 0}));
    // The level stub of the right arm runs from x = 0 to 1.2 at height 2.0, so it starts inside
    // the trunk and meets the foot of the upright part at x = 0.9. The left arm below is joined
    // the same way at height 2.6.
    b.append(*meshes::cylinder(0.3f, 1.2f, round, p.crown), turned({0.6f, 2.0f, 0}, 90.0f, {0, 0, 1}));
    b.append(*meshes::cylinder(0.28f, 1.6f, round, p.crown), at({-0.8f, 3.4f, 0}));
    b.append(*meshes::cylinder(0.28f, 1.0f, round, p.crown), turned({-0.5f, 2.6f, 0}, 90.0f, {0, 0, 1}));
  } else {
    b.append(*meshes::cylinder(0.35f, 3.0f, round, p.trunk), at({0, 1.5f, 0}));
    b.append(*meshes::sphere(1.9f, far ? 6 : 10, far ? 4 : 8, p.crown), at({0, 4.2f, 0}, {1.0f, 1.15f, 1.0f}));
    b.append(*meshes::sphere(1.3f, far ? 6 : 10, far ? 4 : 8, p.crown * 1.1f), at({0.4f, 5.6f, 0.2f}));
    if (p.scenery == CourseTheme::Scenery::SnowyTrees) {
      const glm::vec4 snow(0.94f, 0.96f, 1.0f, 1.0f);
      b.append(*meshes::sphere(1.5f, far ? 6 : 10, far ? 3 : 6, snow), at({0.2f, 5.2f, 0.1f}, {1.15f, 0.55f, 1.15f}));
      // This cap tops out at 6.5 + 0.5 = 7.0, just above the crown's 5.6 + 1.3 = 6.9; set any
      // lower, the leaves would poke through the snow.
      b.append(*meshes::sphere(1.0f, far ? 6 : 10, far ? 3 : 6, snow), at({0.4f, 6.5f, 0.2f}, {1.1f, 0.5f, 1.1f}));
    }
  }
  return b.build();
}

// A block of flats: walls, a darker roof, and a grid of windows of which
// some are lit (the same ones every run).
void block(float height, uint32_t seed, MeshPtr& walls, MeshPtr& windows) {
  constexpr float kSide = 8.0f;
  MeshBuilder w;
  const glm::vec4 wall(0.40f + 0.04f * static_cast<float>(seed % 3), 0.41f, 0.46f, 1);
  w.append(*meshes::box({kSide, height, kSide}, wall), at({0, height * 0.5f, 0}));
  w.append(*meshes::box({kSide + 0.4f, 0.5f, kSide + 0.4f}, wall * 0.6f), at({0, height + 0.25f, 0}));
  walls = w.build();
  MeshBuilder g;
  // The seed alone fixes the pattern; the unsigned products wrap around by design.
  uint32_t s = seed * 2654435761u + 1u;
  for (int face = 0; face < 4; ++face) {
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f * static_cast<float>(face)), glm::vec3(0, 1, 0));
    // Rows stop 1.5 short of the roof: a height of 12 gives rows at 2.5, 5.7 and 8.9.
    for (float y = 2.5f; y < height - 1.5f; y += 3.2f) {
      // Three columns, at -2.6, 0 and 2.6; the extra 0.01 in the limit keeps rounding from losing
      // the last.
      for (float x = -2.6f; x <= 2.61f; x += 2.6f) {
        // Every window place draws a number, lit or not, so changing the share of lit windows
        // leaves the sequence as it is.
        s = s * 1664525u + 1013904223u;
        // The high byte is used because the low bits of such a generator repeat quickly.
        // Remainders 0 to 3 are lit, about four windows in ten.
        if ((s >> 24) % 10 >= 4) continue;
        // The pane is 0.1 thick and centred 0.04 outside the wall, so it stands 0.09 proud with
        // its back just sunk in, and the two surfaces never coincide and flicker.
        g.append(*meshes::box({1.3f, 1.5f, 0.1f}), turn * glm::translate(glm::mat4(1.0f), {x, y, -kSide * 0.5f - 0.04f}));
      }
    }
  }
  windows = g.build();
}

MeshPtr spinnerMesh() {
  MeshBuilder b;
  const glm::vec4 colours[] = {{1.0f, 0.25f, 0.3f, 1}, {1.0f, 0.8f, 0.1f, 1}, {0.2f, 0.7f, 1.0f, 1}, {0.4f, 0.9f, 0.3f, 1}};
  for (int i = 0; i < 4; ++i) {
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f * static_cast<float>(i)), glm::vec3(0, 1, 0));
    // Moved after the turn, so the shift follows the turned axis and the arms fan out. Each spans
    // 0.2 to 2.6 from the centre, its inner end hidden in the hub of radius 0.6.
    m = glm::translate(m, glm::vec3(0, 0, 1.4f));
    b.append(*meshes::box({0.5f, 0.5f, 2.4f}, colours[i]), m);
  }
  b.append(*meshes::sphere(0.6f, 12, 8, {1, 1, 1, 1}));
  return b.build();
}

MeshPtr timeMesh() {
  MeshBuilder b;
  b.append(*meshes::cylinder(0.62f, 0.16f, 20, {0.2f, 0.75f, 1.0f, 1}), turned({0, 0, 0}, 90.0f, {1, 0, 0}));
  // Slightly thicker than the blue disc, so the white face shows on both sides and leaves a blue
  // rim 0.12 wide. The hands are on the -z side only.
  b.append(*meshes::cylinder(0.5f, 0.18f, 20, {1, 1, 1, 1}), turned({0, 0, 0}, 90.0f, {1, 0, 0}));
  b.append(*meshes::box({0.07f, 0.38f, 0.06f}, {0.1f, 0.1f, 0.15f, 1}), at({0, 0.17f, -0.1f}));
  b.append(*meshes::box({0.3f, 0.07f, 0.06f}, {0.1f, 0.1f, 0.15f, 1}), at({0.13f, 0, -0.1f}));
  return b.build();
}

MeshPtr nitroMesh() {
  MeshBuilder b;
  b.append(*meshes::cylinder(0.34f, 1.1f, 14, {0.15f, 0.35f, 0.95f, 1}));
  b.append(*meshes::cylinder(0.36f, 0.22f, 14, {1.0f, 0.3f, 0.15f, 1}), at({0, 0.2f, 0}));
  // Centred on the cylinder's top end, 1.1 / 2 = 0.55, with the same radius, so it rounds off the
  // shoulder without a step.
  b.append(*meshes::sphere(0.34f, 14, 8, {0.15f, 0.35f, 0.95f, 1}), at({0, 0.55f, 0}));
  b.append(*meshes::cylinder(0.12f, 0.25f, 8, {0.8f, 0.8f, 0.85f, 1}), at({0, 0.95f, 0}));
  return b.build();
}

MeshPtr clockMesh() {
  MeshBuilder b;
  b.append(*meshes::box({1.6f, 7.0f, 1.6f}, {0.82f, 0.74f, 0.62f, 1}), at({0, 3.5f, 0}));
  b.append(*meshes::box({2.0f, 0.5f, 2.0f}, {0.55f, 0.25f, 0.2f, 1}), at({0, 7.25f, 0}));
  b.append(*meshes::cylinder(0.65f, 0.1f, 24, {1, 1, 1, 1}), turned({0, 5.6f, -0.82f}, 90.0f, {1, 0, 0}));
  b.append(*meshes::box({0.08f, 0.5f, 0.05f}, {0.1f, 0.1f, 0.1f, 1}), at({0, 5.8f, -0.9f}));
  b.append(*meshes::box({0.38f, 0.08f, 0.05f}, {0.1f, 0.1f, 0.1f, 1}), at({0.16f, 5.6f, -0.9f}));
  return b.build();
}

std::unique_ptr<CourseArt> make(const CourseTheme& p) {
  auto a = std::make_unique<CourseArt>();
  a->theme = p.name;
  // Kept as a pointer, so the theme must outlive this art.
  a->look = &p;
  a->asphalt = mat({0.34f, 0.35f, 0.38f, 1}, "asphalt", {0.25f, 0.25f});
  a->kerb = mat({1, 1, 1, 1});
  a->deck = mat(p.deck, "noise");
  a->planks = mat({0.66f, 0.46f, 0.28f, 1}, "stripes", {1.0f, 0.5f});
  // The ground far below the verges a shade darker, so the drop reads.
  a->ground = mat(p.ground * glm::vec4(0.72f, 0.72f, 0.72f, 1.0f), p.groundTexture, {0.05f, 0.05f});
  a->pillar = mat(p.deck * 0.9f);
  const glm::vec4 verge = p.ground * glm::vec4(1.05f, 1.05f, 1.05f, 1.0f);
  a->verge = mat(verge, p.groundTexture, {0.12f, 0.12f});
  // Relative to the verge's colour, so the verge, its drop and its posts
  // share one material and draw at once.
  auto over = [&](const glm::vec3& c) { return glm::vec4(c / glm::max(glm::vec3(verge), glm::vec3(0.02f)), 1.0f); };
  a->bankTint = over(glm::vec3(glm::mix(p.rock, p.ground, 0.35f)) * 0.85f);
  // A tint may exceed 1: over a verge channel of 0.5, white paint needs 0.95 / 0.5 = 1.9. The
  // floor of 0.02 avoids a division by zero on black channels.
  a->markTint = over(glm::vec3(0.95f));
  a->checker = mat({1, 1, 1, 1}, "checker", {1.0f, 1.0f});
  a->coin = glowing({1.0f, 0.80f, 0.15f, 1}, {0.35f, 0.25f, 0.0f}, 0.9f);
  // White, here and for the other props with coloured meshes, so that the mesh's own colours come
  // through unchanged.
  a->timeBonus = glowing({1, 1, 1, 1}, {0.05f, 0.2f, 0.3f});
  a->nitro = glowing({1, 1, 1, 1}, {0.05f, 0.1f, 0.35f}, 0.8f);
  a->gate = mat({0.95f, 0.95f, 0.98f, 1});
  a->respawn = glowing({0.3f, 1.0f, 0.45f, 1}, {0.1f, 0.45f, 0.15f});
  a->boost = glowing({1.0f, 0.55f, 0.1f, 1}, {0.9f, 0.4f, 0.0f});
  a->crate = mat({0.72f, 0.50f, 0.26f, 1}, "stripes", {0.5f, 0.5f});
  a->spinner = glowing({1, 1, 1, 1}, {0.1f, 0.1f, 0.1f}, 0.5f);
  a->foliage = mat({1, 1, 1, 1});
  a->trunk = mat(p.trunk);
  a->rock = mat(p.rock, "noise");
  a->clock = mat({1, 1, 1, 1});
  a->wall = mat({0.9f, 0.2f, 0.2f, 1}, "stripes", {2.0f, 1.0f});
  a->coinMesh = meshes::coin(0.6f, 0.14f);
  a->coinFarMesh = meshes::coin(0.6f, 0.14f, glm::vec4(1.0f), 10);
  a->timeMesh = timeMesh();
  a->nitroMesh = nitroMesh();
  a->crateMesh = meshes::box(glm::vec3(1.1f));
  a->arrowMesh = meshes::arrow(2.0f, 1.6f, 0.03f);
  // One unit long, like the pillar and the lamp pole, so a scale along the axis is directly the
  // length wanted.
  a->postMesh = meshes::cylinder(0.18f, 1.0f, 10);
  a->pillarMesh = meshes::cylinder(0.9f, 1.0f, 12);
  if (p.scenery == CourseTheme::Scenery::City) {
    const float heights[] = {12.0f, 21.0f, 34.0f};
    for (uint32_t k = 0; k < 3; ++k) {
      MeshPtr walls, windows;
      block(heights[k], k + 1, walls, windows);
      // Walls and windows are added in pairs, so one index fits both lists; outside the City
      // scenery both stay empty.
      a->blockMeshes.push_back(walls);
      a->blockWindows.push_back(windows);
    }
  }
  a->treeMesh = treeMesh(p, false);
  a->treeFarMesh = treeMesh(p, true);
  auto rock = [](int seg, int rings) {
    MeshBuilder b;
    // Reaches from -0.5 to 1.3 in height: the sunk part keeps the rock from hovering on uneven
    // ground.
    b.append(*meshes::sphere(1.0f, seg, rings), at({0, 0.4f, 0}, {1.6f, 0.9f, 1.3f}));
    return b.build();
  };
  a->rockMesh = rock(8, 6);
  a->rockFarMesh = rock(5, 4);
  a->spinnerMesh = spinnerMesh();
  a->clockMesh = clockMesh();
  a->lampPost = mat({0.30f, 0.32f, 0.36f, 1});
  // Lit where the theme lights its lamps, else a pale glass.
  const bool lit = p.lights > 0.0f;
  // A tint over the post's colour, as with the verge: 0.85 / 0.30 gives about 2.83 for red. The
  // post's material must therefore exist first.
  a->lampGlass = glm::vec4(0.85f, 0.85f, 0.8f, 1) / a->lampPost->color();
  // Black with a glow of its own: blended over the road, it only adds light.
  a->lampPool = Material::make({0, 0, 0, 1});
  a->lampPool->setEmissive({0.95f, 0.80f, 0.50f});
  a->lampPool->setTransparent(true);
  a->rail = mat({0.78f, 0.80f, 0.84f, 1});
  // No glow is wanted here; the helper is used for its gloss.
  a->water = glowing(p.water, glm::vec3(0.0f), 0.7f);
  a->lampArmMesh = meshes::box(glm::vec3(1.0f));
  a->lampPoleMesh = meshes::cylinder(0.18f, 1.0f, 6);
  a->lampHeadMesh = meshes::box({0.5f, 0.2f, 0.9f});
  // Without theme lights the same panes become glossy blue-grey glass that gives off nothing.
  a->windows = lit ? glowing({1.0f, 0.85f, 0.5f, 1}, {1.1f, 0.9f, 0.5f}, 0.0f) : glowing({0.3f, 0.4f, 0.5f, 1}, glm::vec3(0.0f), 0.6f);
  a->sky = p.sky;
  a->fog = p.fog;
  a->ambient = p.ambient;
  return a;
}

}  // namespace

// Only the first request for a name passes `where` on; later ones are answered from the cache.
const CourseTheme& CourseArt::lookOf(const std::string& theme, const std::string& where) {
  static std::map<std::string, const CourseTheme*> cache;
  auto it = cache.find(theme);
  if (it == cache.end()) it = cache.emplace(theme, &CourseTheme::named(theme, where)).first;
  return *it->second;
}

// The art is held by pointer and never dropped, so the returned reference stays valid while other
// themes are added.
const CourseArt& CourseArt::forTheme(const std::string& theme, const std::string& where) {
  static std::map<std::string, std::unique_ptr<CourseArt>> cache;
  auto it = cache.find(theme);
  if (it == cache.end()) it = cache.emplace(theme, make(lookOf(theme, where))).first;
  return *it->second;
}

}  // namespace game
