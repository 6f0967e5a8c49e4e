/*
 * Checks meshes, their renderers, quality levels and particles through their public calls, without
 * opening a window. Shapes are judged by their geometry, and particles are mostly stepped by hand
 * with a fixed time step, so results do not hang on real time. The quality level and the list of
 * live renderers are shared state: a test that sets the level saves it first and puts it back
 * last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/quality.h"

namespace {

struct ShapeCase {
  const char* name;
  std::function<sl::MeshPtr()> make;
  glm::vec3 centre;  // a point inside the closed shape
};

// Every triangle of a closed convex-ish shape must face away from its inside,
// both by winding and by the stored normals: a flipped face is culled or lit
// from behind in the game.
TEST(Meshes, ClosedShapesFaceOutward) {
  // The centre must lie inside the solid, because outward is measured from it. The wedge therefore
  // gets a low point towards +z instead of the origin.
  const ShapeCase cases[] = {
      {"box", [] { return sl::meshes::box({2, 1, 3}); }, {0, 0, 0}},
      {"wedge", [] { return sl::meshes::wedge({2, 1, 4}); }, {0, 0.3f, 1.0f}},
      {"cylinder", [] { return sl::meshes::cylinder(0.5f, 2.0f, 12); }, {0, 0, 0}},
      {"sphere", [] { return sl::meshes::sphere(1.0f, 12, 8); }, {0, 0, 0}},
      {"coin", [] { return sl::meshes::coin(0.5f, 0.2f); }, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::MeshPtr m = c.make();
    ASSERT_FALSE(m->indices().empty());
    // The loop below reads three indices at a time, so a leftover one or two would take it past
    // the end.
    ASSERT_EQ(m->indices().size() % 3, 0u);
    int inward = 0;
    for (size_t t = 0; t < m->indices().size(); t += 3) {
      const auto& a = m->vertices()[m->indices()[t]];
      const auto& b = m->vertices()[m->indices()[t + 1]];
      const auto& d = m->vertices()[m->indices()[t + 2]];
      // The cross product points to the side from which the corners run counter-clockwise, and its
      // length is twice the triangle's area.
      glm::vec3 wind = glm::cross(b.position - a.position, d.position - a.position);
      // A triangle with no area has no facing to judge.
      if (glm::length(wind) < 1e-9f) continue;
      glm::vec3 out = (a.position + b.position + d.position) / 3.0f - c.centre;
      // The coin's recessed face has walls facing the axis; judge by normals there.
      if (glm::dot(wind, a.normal) <= 0.0f) ++inward;
      if (std::string(c.name) != "coin" && glm::dot(wind, out) <= 0.0f) ++inward;
    }
    EXPECT_EQ(inward, 0);
  }
}

TEST(Meshes, ArrowPointsForwardAndLiesFlat) {
  sl::MeshPtr a = sl::meshes::arrow(2.0f, 1.0f, 0.1f);
  // The length of 2 is centred on the origin, so the front is at z = 1, while the thickness rises
  // from y = 0.
  EXPECT_NEAR(a->boundsMax().z, 1.0f, 1e-5f);
  EXPECT_NEAR(a->boundsMin().y, 0.0f, 1e-5f);
  EXPECT_NEAR(a->boundsMax().y, 0.1f, 1e-5f);
  // The head is the widest part, at the front.
  float widestZ = 0.0f, widest = 0.0f;
  for (const auto& v : a->vertices()) {
    if (std::abs(v.position.x) > widest) widest = std::abs(v.position.x), widestZ = v.position.z;
  }
  EXPECT_GT(widestZ, 0.0f);
}

TEST(Meshes, BadIndicesAreDroppedWithALogLine) {
  sl::LogCapture logs;
  // Of the seven indices, 0 1 2 is a good triangle, 0 2 7 names a vertex that does not exist, and
  // the last 1 has no partners. Only the first three survive.
  sl::MeshPtr m = sl::meshes::triangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 7, 1});
  EXPECT_EQ(m->indices().size(), 3u);
  EXPECT_TRUE(logs.contains("dropped"));
  // Normals were computed from the triangle (it faces -y by its winding).
  EXPECT_NEAR(std::abs(m->vertices()[0].normal.y), 1.0f, 1e-5f);
  // A colour array of the wrong length is ignored, not read past its end.
  sl::MeshPtr c = sl::meshes::triangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, {}, {}, {{1, 0, 0, 1}});
  // With one colour for three vertices the whole array is passed over, and the vertices stay
  // white.
  EXPECT_EQ(c->vertices()[2].color, glm::vec4(1.0f));
  EXPECT_TRUE(logs.contains("colour"));
}

TEST(Meshes, BuilderKeepsOneRangePerMaterialAndVersionsChanges) {
  sl::MeshBuilder b;
  b.append(*sl::meshes::box());
  b.beginSubmesh();
  b.append(*sl::meshes::box(), glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)), {1, 0, 0, 1});
  sl::MeshPtr m = b.build();
  ASSERT_EQ(m->submeshes().size(), 2u);
  EXPECT_EQ(m->submeshes()[0].firstIndex, 0u);
  // A box has 6 faces of 2 triangles, so 36 indices, and the second range starts where the first
  // ends.
  EXPECT_EQ(m->submeshes()[0].indexCount, 36u);
  EXPECT_EQ(m->submeshes()[1].firstIndex, 36u);
  EXPECT_EQ(m->submeshes()[1].indexCount, 36u);
  // The default box reaches y = 0.5, and the second is lifted by 2.
  EXPECT_NEAR(m->boundsMax().y, 2.5f, 1e-5f);
  EXPECT_EQ(m->vertices().back().color, glm::vec4(1, 0, 0, 1));
  const uint64_t v = m->version();
  m->tint({0.5f, 0.5f, 0.5f, 1});
  EXPECT_GT(m->version(), v);
  // Two meshes of equal shape still have ids of their own. Both are alive until the whole
  // statement ends, so this compares ids held at the same time.
  EXPECT_NE(sl::meshes::box()->id(), sl::meshes::box()->id());
}

TEST(MeshRenderer, LiveWhileShownAndEnabled) {
  sl::Engine engine;
  auto& parent = engine.create("Parent");
  auto& o = engine.create("Box", &parent);
  auto& r = o.add<sl::MeshRenderer>(sl::meshes::box(), sl::Material::make({1, 0, 0, 1}));
  auto listed = [&r] {
    // The list is fetched anew and searched by address on each call, so every check sees the state
    // at that moment.
    const auto& l = sl::MeshRenderer::live();
    return std::find(l.begin(), l.end(), &r) != l.end();
  };
  EXPECT_TRUE(r.visible());
  EXPECT_TRUE(listed());
  // Only the parent is switched off; the renderer and its own object are left alone, yet it must
  // leave the list.
  parent.setActive(false);
  EXPECT_FALSE(r.visible());
  EXPECT_FALSE(listed());
  parent.setActive(true);
  r.setEnabled(false);
  EXPECT_FALSE(listed());
  r.setEnabled(true);
  EXPECT_TRUE(listed());
  // Shared materials: one change shows on every renderer holding it.
  auto shared = sl::Material::make({1, 1, 1, 1});
  // Setting slot 2 on a renderer with one material grows it to three, and the skipped slot 1
  // repeats slot 0.
  r.setMaterial(2, shared);
  ASSERT_EQ(r.materials().size(), 3u);
  EXPECT_EQ(r.materials()[1], r.materials()[0]);
  shared->setColor({0, 1, 0, 1});
  EXPECT_EQ(r.materials()[2]->color(), glm::vec4(0, 1, 0, 1));
  engine.destroy(o);
  // The list is checked only after a frame has run, so removal may wait until then. It must be
  // wholly empty, so no other renderer may be alive here.
  engine.frame(1.0 / 60.0);
  EXPECT_TRUE(sl::MeshRenderer::live().empty());
}

TEST(Quality, LevelsChangeRealCosts) {
  // Levels are compared with each other rather than with fixed numbers, so costs can be tuned as
  // long as their order holds. For the resolution scale only low against high is checked.
  const auto low = sl::quality::settings(0), med = sl::quality::settings(1), high = sl::quality::settings(2);
  EXPECT_FALSE(low.shadows);
  EXPECT_FALSE(med.shadows);
  EXPECT_TRUE(high.shadows);
  EXPECT_GT(high.shadowMapSize, 0);
  EXPECT_LT(low.resolutionScale, high.resolutionScale);
  EXPECT_LT(low.particleScale, med.particleScale);
  EXPECT_LT(med.particleScale, high.particleScale);
  EXPECT_LT(low.drawDistance, med.drawDistance);
  EXPECT_LT(med.drawDistance, high.drawDistance);
  EXPECT_STREQ(sl::quality::name(0), "LOW");
  EXPECT_STREQ(sl::quality::name(1), "MEDIUM");
  EXPECT_STREQ(sl::quality::name(2), "HIGH");
  EXPECT_STREQ(sl::quality::name(3), "");
  // Any index is kept as given; the nearest level's costs apply.
  const int before = sl::quality::level();
  sl::quality::setLevel(7);
  EXPECT_EQ(sl::quality::level(), 7);
  EXPECT_TRUE(sl::quality::current().shadows);
  sl::quality::setLevel(-3);
  EXPECT_FALSE(sl::quality::current().shadows);
  // The checks above are all EXPECTs, which carry on after a failure, so this line is still
  // reached; a failed ASSERT would leave the changed level behind.
  sl::quality::setLevel(before);
}

TEST(Particles, BurstScalesWithQualityAndAOneOffEnds) {
  const int before = sl::quality::level();
  sl::Engine engine;
  auto& o = engine.create("Burst");
  // Hidden before the system is added, because a shown one plays by itself; here the test decides
  // when each burst starts.
  o.setActive(false);
  auto& ps = o.add<sl::ParticleSystem>(sl::ParticlePreset::CoinBurst);
  size_t counts[3];
  for (int q = 0; q < 3; ++q) {
    sl::quality::setLevel(q);
    // The previous level's burst is cleared first, so that each count holds one burst. It is read
    // straight after play(), before any simulated step.
    ps.stop(true);
    ps.play();
    counts[q] = ps.particleCount();
    EXPECT_LE(static_cast<int>(counts[q]), ps.capacity());
  }
  EXPECT_LT(counts[0], counts[1]);
  EXPECT_LT(counts[1], counts[2]);
  EXPECT_TRUE(ps.isPlaying());
  // 120 steps of a sixtieth are two seconds, by which time the burst must have ended and its
  // particles gone.
  for (int i = 0; i < 120; ++i) ps.simulate(1.0f / 60.0f);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 0u);
  // Shown: plays by itself; hidden: stops and clears.
  o.setActive(true);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_GT(ps.particleCount(), 0u);
  o.setActive(false);
  EXPECT_EQ(ps.particleCount(), 0u);
  sl::quality::setLevel(before);
}

TEST(Particles, LoopingEmissionStaysWithinItsBudget) {
  sl::Engine engine;
  auto& o = engine.create("Flame");
  auto& ps = o.add<sl::ParticleSystem>(sl::ParticlePreset::NitroFlame);
  // Ten seconds of steps, long enough for steady emission to show whether the count stays within
  // capacity.
  for (int i = 0; i < 600; ++i) ps.simulate(1.0f / 60.0f);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_GT(ps.particleCount(), 0u);
  EXPECT_LE(static_cast<int>(ps.particleCount()), ps.capacity());
  ps.stop();
  // Particles already out get one second after the stop to die away before the count must be zero.
  for (int i = 0; i < 60; ++i) ps.simulate(1.0f / 60.0f);
  EXPECT_EQ(ps.particleCount(), 0u);
}

}  // namespace
