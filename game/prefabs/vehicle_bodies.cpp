/*
 * Builds car body and wheel meshes for five body styles from a VehicleModel's dimensions, in a
 * frame where +z is the front and +y is up. vehicleLayout() first fixes the heights, axle
 * positions and spring values, and buildVehicleBody() hands them to the function for the chosen
 * style. That function adds blocks, bars and cylinders to one builder per material, while brake
 * lights go to a builder of their own. The pieces are then joined into one mesh whose submeshes
 * and material list run in the same order. Wheels share wheelWidth() with the bodies, so links
 * match the tyre.
 */
#include "game/prefabs/vehicle_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

// Gravity, used for the spring sag in vehicleLayout(). The sag is kG / (4 * stiffness) with no
// mass in it, so stiffness acts as spring rate per unit of car mass, shared by four wheels: at 34
// the sag is 9.81 / 136, about 0.072.
constexpr float kG = 9.81f;

// The order here is the submesh order of the finished body. kGroups must stay last, as it sizes
// the arrays in Parts and ends the loop in build().
enum Group { kPaint, kDark, kGlass, kChrome, kLamp, kStripe, kGroups };

// Emissive defaults to black; the lamp material is the one that passes a glow.
sl::MaterialPtr material(const glm::vec4& c, float gloss, const glm::vec3& emissive = glm::vec3(0.0f)) {
  auto m = sl::Material::make(c);
  m->setGloss(gloss);
  m->setEmissive(emissive);
  return m;
}

// Paint patterns run across the whole body, not once per panel: each face
// takes its uvs from the side, top or end view of the car by its normal,
// so a stripe or a flag continues over every panel and bevel.
void projectPaintUvs(sl::Mesh& m, const VehicleModel& s, float roofY) {
  // Works on copies, because set() takes vertices and indices together; the indices go back
  // unchanged.
  std::vector<sl::Vertex> v = m.vertices();
  // The floor of 0.1 keeps a zero dimension from dividing by zero below.
  const float L = std::max(s.length, 0.1f), W = std::max(s.width, 0.1f), H = std::max(roofY, 0.1f);
  for (sl::Vertex& x : v) {
    // The largest component of the normal picks the view. On a tie the side view wins over the
    // top, and the top over the ends.
    const glm::vec3 n = glm::abs(x.normal);
    const glm::vec3& p = x.position;
    // Runs from 0 at the tail to 1 at the nose: with a length of 4, z = -2 gives 0 and z = 2 gives
    // 1.
    const float u = p.z / L + 0.5f;
    // u is flipped on the -x side so a pattern reads in the same direction from outside on both
    // sides. v is 0 at y = 0 and 1 at roof height, so pieces above the roof, such as a wing, go
    // past 1.
    if (n.x >= n.y && n.x >= n.z) x.uv = {p.x < 0.0f ? 1.0f - u : u, p.y / H};
    else if (n.y >= n.z) x.uv = {u, p.x / W + 0.5f};
    else x.uv = {p.x / W + 0.5f, p.y / H};
  }
  std::vector<uint32_t> idx = m.indices();
  m.set(std::move(v), std::move(idx));
}

// Pieces sorted by material; build() joins them into one mesh with a
// submesh per material that has any.
struct Parts {
  // The array default-constructs its builders, so each is replaced here by one that carries the
  // keep flag.
  explicit Parts(bool keep) : keep(keep) {
    for (sl::MeshBuilder& b : g) b = sl::MeshBuilder(keep);
  }
  bool keep;
  std::array<sl::MeshBuilder, kGroups> g;
  // Must be filled for each group that receives geometry before build() runs, since build() copies
  // these pointers out as they are.
  std::array<sl::MaterialPtr, kGroups> mats;

  sl::MeshBuilder& operator[](Group i) { return g[i]; }

  // Walks the groups in enum order and adds a submesh and its material in the same pass, so index
  // i in out.materials belongs to submesh i. Empty groups shift later ones down: the buggy has no
  // glass, so its chrome becomes submesh 2 instead of 3.
  PartMesh build(const VehicleModel& s, float roofY) {
    PartMesh out;
    sl::MeshBuilder all(keep);
    bool first = true;
    for (int i = 0; i < kGroups; ++i) {
      // Skipping here leaves out both the submesh and the material; dropping just one of them
      // would shift the pairing for all later groups.
      if (g[static_cast<size_t>(i)].vertexCount() == 0) continue;
      sl::MeshPtr m = g[static_cast<size_t>(i)].build();
      // Has to happen while the paint is still a mesh of its own; after append() the projection
      // would also overwrite the uvs of the other groups.
      if (i == kPaint) projectPaintUvs(*m, s, roofY);
      // The first group goes into the submesh the builder starts with, so a new one is opened only
      // before the second and later groups.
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
  // Centre across the car; the block reaches halfW to each side of it.
  float x = 0.0f;
  float halfW = 0.5f;
  float topHalfW = -1.0f;  // < 0: as the bottom
  // y1 is the top height at the back edge, and at the front edge too unless frontY1 is set.
  float y0 = 0.0f, y1 = 1.0f;
  float z0 = -0.5f, z1 = 0.5f;
  // NaN means "as the bottom", since any real number, zero included, is a valid z. Test these with
  // std::isnan; a comparison with == is false for NaN.
  float topZ0 = NAN, topZ1 = NAN;
  // NaN means level with y1. It may also lie above y1, which makes the top climb towards the
  // front.
  float frontY1 = NAN;  // top height at the front edge
  // Rounds the top edges and the corners off: flat panels with a sharp
  // edge catch no light, a chamfer gives the highlight a line to run along.
  float bevel = 0.0f;
  // Off for pieces that continue another along z (the body between the
  // wheel arches): only the long edges are rounded, so the joins don't show.
  bool bevelEnds = true;
};

// A quad facing `out`, whatever order its corners came in.
void facing(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
            const glm::vec3& out) {
  // Compares the normal at corner p0 with `out` and walks the quad backwards if they disagree.
  // Corners (0,0,0), (1,0,0), (1,1,0), (0,1,0) give +z, so with `out` = -z they are added as p0,
  // p3, p2, p1. Only the sign counts, so `out` needs no unit length, but the quad should be convex
  // and nearly flat.
  if (glm::dot(glm::cross(p1 - p0, p3 - p0), out) >= 0.0f) b.addQuad(p0, p1, p2, p3);
  else b.addQuad(p0, p3, p2, p1);
}

// The same test as facing(), for three corners.
void facingTri(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& out) {
  if (glm::dot(glm::cross(p1 - p0, p2 - p0), out) >= 0.0f) b.addTriangle(p0, p1, p2);
  else b.addTriangle(p0, p2, p1);
}

// The ring with every corner cut by c (four corners become eight).
std::vector<glm::vec3> cutCorners(const std::array<glm::vec3, 4>& r, float c) {
  // Each corner gives two points, first the one towards its predecessor and then the one towards
  // its successor, so the result walks the ring in the same direction as the input. With c = 0
  // both land on the corner itself and the ring still has eight points.
  std::vector<glm::vec3> out;
  for (size_t i = 0; i < 4; ++i) {
    const glm::vec3& p = r[i];
    const glm::vec3& prev = r[(i + 3) % 4];
    const glm::vec3& next = r[(i + 1) % 4];
    // Both ends of an edge may be cut, so each takes at most 45% of it and the cuts can't cross.
    // An edge of 0.1 with c = 0.07 loses 0.045 at each end and keeps 0.01.
    const float cp = std::min(c, glm::length(prev - p) * 0.45f), cn = std::min(c, glm::length(next - p) * 0.45f);
    // Neighbouring corners must not coincide: normalizing a zero-length edge gives NaN.
    out.push_back(p + glm::normalize(prev - p) * cp);
    out.push_back(p + glm::normalize(next - p) * cn);
  }
  return out;
}

// Walls between two rings of the same size, facing away from `centre`.
void band(sl::MeshBuilder& b, const std::vector<glm::vec3>& lo, const std::vector<glm::vec3>& hi, const glm::vec3& centre) {
  // Points are paired by index, so both rings need the same count, starting corner and direction.
  const size_t n = lo.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    // Uncut corners leave pairs of identical points; a wall between them would have no area and no
    // direction to face.
    if (glm::length(lo[i] - lo[j]) < 1e-5f && glm::length(hi[i] - hi[j]) < 1e-5f) continue;
    const glm::vec3 mid = (lo[i] + lo[j] + hi[i] + hi[j]) * 0.25f;
    // Outward is taken as the direction from `centre` to the middle of the wall, which holds for a
    // convex shape with `centre` inside it.
    facing(b, lo[i], lo[j], hi[j], hi[i], mid - centre);
  }
}

// A triangle fan from the first point, so the ring must be convex; eight points give six
// triangles. Writing the test as k + 1 < size also keeps an empty ring from wrapping the unsigned
// count.
void cap(sl::MeshBuilder& b, const std::vector<glm::vec3>& ring, const glm::vec3& out) {
  for (size_t k = 1; k + 1 < ring.size(); ++k) facingTri(b, ring[0], ring[k], ring[k + 1], out);
}

// Resolves the unset fields, then either builds a chamfered shape from three rings (bottom,
// shoulder just below the top, inset top face) or, when the chamfer is too small to matter, six
// plain quads.
void block(sl::MeshBuilder& b, const Block& k) {
  const float thw = k.topHalfW < 0.0f ? k.halfW : k.topHalfW;
  const float tz0 = std::isnan(k.topZ0) ? k.z0 : k.topZ0;
  const float tz1 = std::isnan(k.topZ1) ? k.z1 : k.topZ1;
  const float fy = std::isnan(k.frontY1) ? k.y1 : k.frontY1;
  // Bottom and top corners go round in the same order, so b0 lies under t0 and so on; the loops
  // and rings below pair them by index.
  const glm::vec3 b0(k.x - k.halfW, k.y0, k.z0), b1(k.x + k.halfW, k.y0, k.z0), b2(k.x + k.halfW, k.y0, k.z1),
      b3(k.x - k.halfW, k.y0, k.z1);
  const glm::vec3 t0(k.x - thw, k.y1, tz0), t1(k.x + thw, k.y1, tz0), t2(k.x + thw, fy, tz1), t3(k.x - thw, fy, tz1);
  // Measured at the lower end of a sloping top, so the chamfer also fits there.
  const float height = std::min(k.y1, fy) - k.y0;
  // The chamfer is held to a share of each dimension so opposite chamfers can't meet. A block 0.05
  // high that asks for 0.025 gets at most 0.02. An unset bevel gives 0 and takes the plain path
  // below.
  const float e = std::min({k.bevel, height * 0.4f, thw * 0.4f, (tz1 - tz0) * 0.2f, k.halfW * 0.4f});
  if (e > 0.002f) {
    const std::array<glm::vec3, 4> bottom{b0, b1, b2, b3}, top{t0, t1, t2, t3};
    std::array<glm::vec3, 4> shoulder, inset;
    for (size_t i = 0; i < 4; ++i) {
      const float h = top[i].y - bottom[i].y;
      // Goes up the slanted side edge until it is e below the top, measured vertically: with h =
      // 0.5 and e = 0.05 that is 90% of the way. Following the edge keeps the lower wall in the
      // plane of the side.
      shoulder[i] = bottom[i] + (top[i] - bottom[i]) * (1.0f - e / std::max(h, 1e-4f));
    }
    if (!k.bevelEnds) {
      // The end faces stay whole: the shoulder drops only at the sides.
      shoulder = top;
      // Lowered straight down, so each shoulder corner keeps the x and z of its top corner and the
      // end face isn't pulled in.
      for (size_t i = 0; i < 4; ++i) shoulder[i].y -= e;
    }
    // The top face shrunk by e on each side, following its slope.
    const float u = e / (2.0f * thw), v = k.bevelEnds ? e / (tz1 - tz0) : 0.0f;
    // With whole ends nothing is cut, and band() skips the zero-width walls this leaves.
    const float corner = k.bevelEnds ? e : 0.0f;
    // Blends across the top face: a runs from -x to +x, c from back to front. With thw = 0.5 and e
    // = 0.05, u is 0.05, which is 0.05 in from the edge of a top 1.0 wide.
    auto onTop = [&](float a, float c) { return glm::mix(glm::mix(t0, t1, a), glm::mix(t3, t2, a), c); };
    // Listed in the same order as the corner arrays, so band() joins each inset corner to its own
    // shoulder corner.
    inset = {onTop(u, v), onTop(1.0f - u, v), onTop(1.0f - u, 1.0f - v), onTop(u, 1.0f - v)};
    // The average of two diagonals, one of the bottom and one of the top, which lies inside the
    // block and serves band() as its reference for outward.
    const glm::vec3 centre = (b0 + b2 + t0 + t2) * 0.25f;
    // All three rings come out with eight points, as band() needs; the smaller inset ring gets a
    // smaller cut.
    const auto rb = cutCorners(bottom, corner), rs = cutCorners(shoulder, corner), ri = cutCorners(inset, corner * 0.6f);
    band(b, rb, rs, centre);
    band(b, rs, ri, centre);
    // Back-to-front crossed with left-to-right points up, tilted along with the slope of the top.
    cap(b, ri, glm::cross(t3 - t0, t1 - t0));
    cap(b, rb, glm::vec3(0.0f, -1.0f, 0.0f));
    return;
  }
  // These quads skip the facing() test: their corners are written in outward order, which assumes
  // a positive halfW, y0 below y1 and z0 behind z1.
  b.addQuad(t0, t3, t2, t1);  // top
  b.addQuad(b0, b1, b2, b3);  // bottom
  b.addQuad(b3, b2, t2, t3);  // front
  b.addQuad(b1, b0, t0, t1);  // back
  b.addQuad(b2, b1, t1, t2);  // right
  b.addQuad(b0, b3, t3, t0);  // left
}

// Takes the centre and full sizes, not half sizes. The bevel stays 0, so a box is six plain quads.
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
  // Built on the first call and shared by all later bars; each bar appends a transformed copy.
  static const sl::MeshPtr unit = sl::meshes::box(glm::vec3(1.0f));
  glm::vec3 d = p1 - p0;
  float len = glm::length(d);
  // Without length there is no direction, and the division below would be by zero.
  if (len < 1e-4f) return;
  glm::vec3 z = d / len;
  // Crossing `up` with a nearly parallel bar would give a vector close to zero, so steep bars use
  // the x axis instead. For a bar along (0,1,0) this gives x = (0,0,1) and y = (1,0,0).
  glm::vec3 up = std::abs(z.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  glm::vec3 x = glm::normalize(glm::cross(up, z));
  glm::vec3 y = glm::cross(z, x);
  // The columns scale the unit cube to thickness by thickness by len and turn it along the bar;
  // the last column moves it to the midpoint of p0 and p1.
  glm::mat4 m(glm::vec4(x * thickness, 0), glm::vec4(y * thickness, 0), glm::vec4(z * len, 0),
              glm::vec4((p0 + p1) * 0.5f, 1));
  b.append(*unit, m);
}

// A cylinder along an axis (0 x, 1 y, 2 z).
void cylinder(sl::MeshBuilder& b, const glm::vec3& c, float radius, float length, int axis, int segments = 16) {
  // The mesh comes with its length along y, so axis 1 needs no turn and the two quarter turns
  // below lay it along x or z.
  sl::MeshPtr m = sl::meshes::cylinder(radius, length, segments);
  glm::mat4 t = glm::translate(glm::mat4(1.0f), c);
  if (axis == 0) t = glm::rotate(t, glm::half_pi<float>(), glm::vec3(0, 0, 1));
  if (axis == 2) t = glm::rotate(t, glm::half_pi<float>(), glm::vec3(1, 0, 0));
  b.append(*m, t);
}

// The corners of a block as block() places them: bottom then top, each
// -x/z0, +x/z0, +x/z1, -x/z1.
void corners(const Block& k, std::array<glm::vec3, 4>& bottom, std::array<glm::vec3, 4>& top) {
  // These defaults repeat the ones in block(). Change both together, or the panes of glazedCabin()
  // leave the painted faces they lie on.
  const float thw = k.topHalfW < 0.0f ? k.halfW : k.topHalfW;
  const float tz0 = std::isnan(k.topZ0) ? k.z0 : k.topZ0;
  const float tz1 = std::isnan(k.topZ1) ? k.z1 : k.topZ1;
  const float fy = std::isnan(k.frontY1) ? k.y1 : k.frontY1;
  bottom = {glm::vec3(k.x - k.halfW, k.y0, k.z0), glm::vec3(k.x + k.halfW, k.y0, k.z0),
            glm::vec3(k.x + k.halfW, k.y0, k.z1), glm::vec3(k.x - k.halfW, k.y0, k.z1)};
  top = {glm::vec3(k.x - thw, k.y1, tz0), glm::vec3(k.x + thw, k.y1, tz0), glm::vec3(k.x + thw, fy, tz1),
         glm::vec3(k.x - thw, fy, tz1)};
}

// A painted cabin with its windows set into each side: pillars and roof
// edges in paint, so the body reads as one shell instead of a glass box.
// Side windows longer than `split` get a middle pillar.
void glazedCabin(sl::MeshBuilder& paint, sl::MeshBuilder& glass, const Block& k, float pillar, float split = 1.5f) {
  // The painted block is solid and has no openings; the panes are laid on top of its four faces,
  // and the paint left uncovered becomes the pillars.
  block(paint, k);
  std::array<glm::vec3, 4> b, t;
  corners(k, b, t);
  const glm::vec3 centre = (b[0] + b[2] + t[0] + t[2]) * 0.25f;
  // Includes the chamfer, so a pane ends on the flat part of the face and not over a rounded
  // corner.
  const float edge = k.bevel + pillar;
  // Goes round the faces in corner order: back, +x side, front, -x side.
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    const glm::vec3 p0 = b[i], p1 = b[j], q0 = t[i], q1 = t[j];
    // The mean of the bottom and top edge, since the faces taper; the floor keeps the divisions
    // below finite.
    const float len = std::max(0.05f, (glm::length(p1 - p0) + glm::length(q1 - q0)) * 0.5f);
    const float h = std::max(0.05f, glm::length((q0 + q1) * 0.5f - (p0 + p1) * 0.5f));
    // Margins as fractions of the face, capped so that at least 40% of the width and 30% of the
    // height stay glass. With bevel 0.05, pillar 0.07, len 1.2 and h 0.5 they are 0.1 at each
    // side, 0.12 at the bottom and 0.2 at the top.
    const float ms = std::min(0.3f, edge / len), mb = std::min(0.3f, 0.06f / h), mt = std::min(0.4f, (k.bevel + 0.05f) / h);
    auto at = [&](float u, float v) { return glm::mix(glm::mix(p0, p1, u), glm::mix(q0, q1, u), v); };
    const glm::vec3 out = glm::normalize(glm::cross(p1 - p0, q0 - p0));
    // Flips the normal if it points towards the middle of the cabin, so the offset below moves the
    // glass outwards.
    const glm::vec3 n = glm::dot(out, (p0 + q1) * 0.5f - centre) < 0.0f ? -out : out;
    auto pane = [&](float u0, float u1) {
      // Lifts the glass just off the paint; in the same plane the two would flicker against each
      // other.
      const glm::vec3 o = n * 0.006f;
      facing(glass, at(u0, mb) + o, at(u1, mb) + o, at(u1, 1.0f - mt) + o, at(u0, 1.0f - mt) + o, n);
    };
    // The test runs on all four faces, so a windscreen or rear window wider than `split` is
    // divided as well.
    if (len > split) {
      // Half the pillar on each side of the middle, as a fraction of the face: a pillar of 0.07 on
      // a face 1.8 long gives about 0.019 each way.
      const float gap = pillar * 0.5f / len;
      pane(ms, 0.5f - gap);
      pane(0.5f + gap, 1.0f - ms);
    } else {
      pane(ms, 1.0f - ms);
    }
  }
}

// A ring segment around the x axis at x, from angle a0 to a1 (0 = +z,
// pi/2 = up), between radii r0 and r1 of centre (y, z), facing `side`.
void arcFace(sl::MeshBuilder& b, float x, float y, float z, float r0, float r1, float a0, float a1, float side,
             int segments) {
  for (int i = 0; i < segments; ++i) {
    // Both angles are computed from i instead of adding up steps, so the end of one segment equals
    // the start of the next and no cracks open.
    const float u0 = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 d0(0.0f, std::sin(u0), std::cos(u0)), d1(0.0f, std::sin(u1), std::cos(u1));
    const glm::vec3 c(x, y, z);
    facing(b, c + d0 * r0, c + d1 * r0, c + d1 * r1, c + d0 * r1, {side, 0.0f, 0.0f});
  }
}

// A wheel arch on one side of the body (x at the body's side, sign side):
// the side panel cut round the wheel, filling the square opening the body
// blocks leave, and a raised lip round the cut.
void wheelArch(sl::MeshBuilder& paint, sl::MeshBuilder& dark, float x, float side, float wheelY, float axleZ,
               float radius, float halfOpening, float openingTop) {
  const int n = 14;
  // Reaches 0.3 radians below the axle line at both ends, so the cut runs a little past a half
  // circle.
  const float a0 = -0.3f, a1 = glm::pi<float>() + 0.3f;
  // Leaves a gap of a tenth of the wheel radius round the tyre.
  const float rIn = radius * 1.1f;
  for (int i = 0; i < n; ++i) {
    const float u0 = a0 + (a1 - a0) * static_cast<float>(i) / n, u1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / n;
    // Out along each ray to the edge of the opening.
    auto edge = [&](float a) {
      const glm::vec2 d(std::cos(a), std::sin(a));
      // Distance along the ray to the vertical edge of the opening; the floor keeps a ray pointing
      // straight up from dividing by zero.
      float t = halfOpening / std::max(std::abs(d.x), 1e-3f);
      // Rays that point upwards may reach the top edge first.
      if (d.y > 1e-3f) t = std::min(t, (openingTop - wheelY) / d.y);
      // Keeps the outer edge outside the cut, so the panel can't turn inside out. For radius 0.4,
      // halfOpening 0.46 and a top 0.432 above the axle, the straight-up ray gives 0.432, less
      // than the cut at 0.44, and is raised to 0.45. At 45 degrees the top edge wins with about
      // 0.611.
      return std::max(t, rIn + 0.01f);
    };
    const glm::vec3 d0(0.0f, std::sin(u0), std::cos(u0)), d1(0.0f, std::sin(u1), std::cos(u1));
    const glm::vec3 c(x, wheelY, axleZ);
    facing(paint, c + d0 * rIn, c + d1 * rIn, c + d1 * edge(u1), c + d0 * edge(u0), {side, 0.0f, 0.0f});
  }
  const float lip = 0.035f, w = radius * 0.12f;
  // The flat front of the lip, standing 0.035 out from the body side.
  arcFace(paint, x + side * lip, wheelY, axleZ, rIn, rIn + w, a0, a1, side, n);
  for (int i = 0; i < n; ++i) {
    const float u0 = a0 + (a1 - a0) * static_cast<float>(i) / n, u1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / n;
    const glm::vec3 d0(0.0f, std::sin(u0), std::cos(u0)), d1(0.0f, std::sin(u1), std::cos(u1));
    const glm::vec3 c0(x, wheelY, axleZ), c1(x + side * lip, wheelY, axleZ);
    // The outer rim of the lip, closing the step back to the side panel. The sum of the two
    // directions points outwards midway between them.
    facing(paint, c0 + d0 * (rIn + w), c0 + d1 * (rIn + w), c1 + d1 * (rIn + w), c1 + d0 * (rIn + w), (d0 + d1));
    // The inside of the arch, dark, back to the body's core.
    const glm::vec3 c2(x - side * 0.25f, wheelY, axleZ);
    // Faces the axle, so it is seen from inside the arch, and starts at the front of the lip to
    // leave no gap behind it.
    facing(dark, c1 + d0 * rIn, c1 + d1 * rIn, c2 + d1 * rIn, c2 + d0 * rIn, -(d0 + d1));
  }
}

// About two thirds of the radius, within limits: a radius of 0.4 gives 0.272, below about 0.32 the
// width stays at 0.22, and above about 0.74 at 0.5.
float wheelWidth(const VehicleModel& s) { return std::clamp(s.wheelRadius * 0.68f, 0.22f, 0.5f); }

// The lower body with wheel arches: full width ahead of, between and behind
// the wheels, a band over each wheel, and a narrow core between the wheels
// of an axle. A nose can slope down to the front.
void archedBody(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, float y0, float y1, float noseY,
                float tailInset, float bevel) {
  sl::MeshBuilder& b = p[kPaint];
  const float r = s.wheelRadius;
  const float halfW = s.width * 0.5f;
  // Half the length of each wheel opening. The wheel base must exceed twice this, and each
  // overhang must reach past it, or the blocks between the openings get a negative length.
  const float ar = r * 1.15f;
  // The top of the tyre plus a small clearance.
  const float wheelTop = l.wheelY + r + 0.03f;
  const float zBack = -s.length * 0.5f, zFront = s.length * 0.5f;
  // Stops 0.04 short of the tyre's inner face: a track of 1.6 with tyres 0.272 wide gives 0.8 -
  // 0.136 - 0.04 = 0.624.
  const float core = s.track * 0.5f - wheelWidth(s) * 0.5f - 0.04f;

  Block rear;
  rear.halfW = halfW;
  rear.y0 = y0;
  rear.y1 = y1;
  rear.z0 = zBack;
  rear.z1 = l.rearZ - ar;
  // Moves the top edge forward, so the tail leans in by tailInset.
  rear.topZ0 = zBack + tailInset;
  rear.bevel = bevel;
  block(b, rear);

  // Starts as a copy, so it shares the width, heights and bevel of the rear piece and the two line
  // up across the opening.
  Block mid = rear;
  mid.z0 = l.rearZ + ar;
  mid.z1 = l.frontZ - ar;
  // The copied value is an absolute z near the tail; left in place, it would stretch this block's
  // top back over the rear wheels.
  mid.topZ0 = NAN;
  mid.bevelEnds = false;
  block(b, mid);

  // Copied from the middle piece, so its ends stay whole and its topZ0 is already unset.
  Block nose = mid;
  nose.z0 = l.frontZ + ar;
  nose.z1 = zFront;
  nose.topZ1 = zFront - 0.08f;
  nose.frontY1 = noseY;
  block(b, nose);

  for (float z : {l.rearZ, l.frontZ}) {
    Block band;
    band.halfW = halfW;
    // With the belt above the tyre, the band fills the space between them: wheelTop 0.85 and y1
    // 1.0 give 0.85 to 1.0. With the belt lower, at 0.8, it runs from 0.8 to 0.91 and stands above
    // the body as a fender.
    band.y0 = std::min(wheelTop, y1);
    band.y1 = std::max(y1, wheelTop + 0.06f);
    band.z0 = z - ar;
    band.z1 = z + ar;
    if (z == l.frontZ && band.y1 > y1) band.frontY1 = band.y1;
    band.bevel = bevel;
    // A fender standing above the belt is rounded all round.
    band.bevelEnds = band.y1 > y1 + 0.01f;
    block(b, band);
    Block c;
    // A narrow track with wide tyres could bring `core` to zero or below, so a minimum width is
    // kept.
    c.halfW = std::max(0.1f, core);
    c.y0 = y0;
    // Meets the underside of the band, so there is no gap above the core.
    c.y1 = band.y0;
    c.z0 = z - ar;
    c.z1 = z + ar;
    block(p[kDark], c);
    // The opening is passed 0.002 taller than it is, so the arch panel overlaps the band instead
    // of just touching it.
    for (float side : {-1.0f, 1.0f}) wheelArch(b, p[kDark], side * halfW, side, l.wheelY, z, r, ar, band.y0 + 0.002f);
  }
  // Sills and bumpers in trim, the body's lower edge.
  for (float side : {-1.0f, 1.0f}) {
    box(p[kDark], {side * (halfW - 0.02f), y0 + 0.05f, (l.rearZ + l.frontZ) * 0.5f},
        {0.06f, 0.1f, (l.frontZ - l.rearZ) - 2.0f * ar - 0.04f});
  }
}

// Lamps with a chrome bezel behind each lens.
void headlights(Parts& p, float x, float y, float z, float radius) {
  for (float side : {-1.0f, 1.0f}) {
    cylinder(p[kLamp], {side * x, y, z}, radius, 0.04f, 2, 14);
    // Centred 0.02 further back at the same depth, so the lens stands 0.02 out of its wider bezel.
    cylinder(p[kChrome], {side * x, y, z - 0.02f}, radius * 1.25f, 0.04f, 2, 14);
  }
}

// A tail pipe along -z ending at `tip`, dark inside.
void exhaust(Parts& p, const glm::vec3& tip, float radius, float length) {
  // The cylinder is placed by its centre, so it is moved forward by half its length to end at the
  // tip.
  cylinder(p[kChrome], tip + glm::vec3(0.0f, 0.0f, length * 0.5f), radius, length, 2, 14);
  // A thin disc that reaches 0.008 past the end of the pipe; flush with it, the chrome cap would
  // hide it or flicker through.
  cylinder(p[kDark], tip + glm::vec3(0.0f, 0.0f, -0.003f), radius * 0.72f, 0.01f, 2, 12);
}

// Doesn't use archedBody(): the wheels stand clear of a narrow tub, with separate fenders and
// visible links. The tub and cage have fixed z positions while nose and engine cover follow the
// length, so the length must be above 2.24 for the nose's top edge to stay ahead of z = 1.0.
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
      // Clears the top of the tyre by 0.04, measured with the wheel at its layout height.
      fender.y0 = l.wheelY + s.wheelRadius + 0.04f;
      fender.y1 = fender.y0 + 0.05f;
      fender.z0 = z - s.wheelRadius * 1.05f;
      fender.z1 = z + s.wheelRadius * 1.05f;
      block(p[kPaint], fender);
      // Suspension links from the tub out to the hub.
      bar(p[kDark], {side * 0.5f, c + 0.12f, z + 0.15f}, {side * (s.track * 0.5f - w * 0.5f), l.wheelY, z}, 0.06f);
      bar(p[kDark], {side * 0.5f, belt - 0.05f, z - 0.15f}, {side * (s.track * 0.5f - w * 0.5f), l.wheelY + 0.1f, z},
          0.05f);
      // A vertical bar, the case in which bar() switches to its other reference axis.
      bar(p[kDark], {side * (s.track * 0.5f - w * 0.6f), l.wheelY + s.wheelRadius + 0.05f, z},
          {side * (s.track * 0.5f - w * 0.6f), l.wheelY, z}, 0.04f);
    }
    // Its inner face lies at 0.56, the tub's half width at the bottom, so the tapering side stays
    // behind it.
    box(p[kStripe], {side * 0.565f, (c + belt) * 0.5f, 0.0f}, {0.01f, 0.26f, 0.42f});
  }
  box(p[kDark], {0.0f, c + 0.03f, 0.0f}, {1.2f, 0.05f, 2.6f});
  box(p[kDark], {0.0f, belt - 0.02f, -0.35f}, {0.56f, 0.16f, 0.5f});
  box(p[kDark], {0.0f, belt + 0.28f, -0.6f}, {0.56f, 0.6f, 0.12f});
  // Roll cage.
  const float hx = 0.55f;
  // The bars meet at shared points, (hx, roof, -0.6) and (0.9 * hx, roof, 0.35), which are written
  // out again in each call; move them all together or the cage comes apart.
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
  for (float side : {-1.0f, 1.0f}) exhaust(p, {side * 0.18f, belt + 0.05f, -L * 0.5f - 0.2f}, 0.06f, 0.5f);
  headlights(p, 0.32f, roof + 0.09f, 0.38f, 0.1f);
  headlights(p, 0.22f, c + 0.2f, L * 0.5f - 0.05f, 0.06f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * 0.38f, belt - 0.12f, -1.21f}, {0.16f, 0.09f, 0.03f});
}

// archedBody() makes everything up to the belt; the cabin, roof plate, scoop and trim are then
// stacked on it from belt and roof heights.
void muscle(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  archedBody(p, s, l, c, belt, belt - 0.08f, 0.05f, 0.07f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.14f;
  cabin.topHalfW = W * 0.5f - 0.28f;
  cabin.y0 = belt;
  cabin.y1 = roof - 0.04f;
  cabin.z0 = -1.35f;
  cabin.z1 = 0.45f;
  cabin.topZ0 = -0.85f;
  cabin.topZ1 = -0.05f;
  cabin.bevel = 0.05f;
  glazedCabin(p[kPaint], p[kGlass], cabin, 0.07f);
  // A plate over the cabin, which ends 0.04 below the roof. It overlaps the cabin by 0.01 in
  // height and stands out 0.01 at the sides and 0.03 at both ends.
  Block top;
  top.halfW = W * 0.5f - 0.27f;
  top.y0 = roof - 0.05f;
  top.y1 = roof;
  top.z0 = -0.88f;
  top.z1 = -0.02f;
  top.bevel = 0.025f;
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
    // Runs from z = 0.5 to 0.1 short of the nose; the centre and size are worked out from those
    // two ends. Most of its thickness stands above the belt, so it doesn't share a plane with the
    // paint.
    box(p[kStripe], {side * 0.16f, belt + 0.004f, (L * 0.5f - 0.1f + 0.5f) * 0.5f}, {0.14f, 0.01f, L * 0.5f - 0.6f});
    box(p[kStripe], {side * 0.16f, roof + 0.004f, -0.45f}, {0.14f, 0.01f, 0.8f});
    box(p[kStripe], {side * 0.16f, belt + 0.004f, -L * 0.5f + 0.75f}, {0.14f, 0.01f, 0.7f});
    exhaust(p, {side * 0.45f, c + 0.1f, -L * 0.5f - 0.15f}, 0.05f, 0.2f);
  }
  box(p[kDark], {0.0f, c + 0.4f, L * 0.5f + 0.005f}, {W - 0.5f, 0.2f, 0.02f});
  box(p[kChrome], {0.0f, c + 0.16f, L * 0.5f + 0.04f}, {W - 0.08f, 0.1f, 0.1f});
  box(p[kChrome], {0.0f, c + 0.16f, -L * 0.5f - 0.04f}, {W - 0.08f, 0.1f, 0.1f});
  headlights(p, W * 0.5f - 0.2f, c + 0.4f, L * 0.5f + 0.01f, 0.085f);
  headlights(p, W * 0.5f - 0.42f, c + 0.4f, L * 0.5f + 0.01f, 0.075f);
  // Set so that 0.015 of the lamp stands out behind the tail.
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * 0.55f, c + 0.42f, -L * 0.5f - 0.005f}, {0.5f, 0.1f, 0.02f});
}

void truck(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  const float w = wheelWidth(s);
  archedBody(p, s, l, c, belt, belt - 0.1f, 0.0f, 0.1f);
  Block cab;
  cab.halfW = W * 0.5f - 0.16f;
  cab.topHalfW = W * 0.5f - 0.24f;
  cab.y0 = belt;
  cab.y1 = roof - 0.05f;
  cab.z0 = -0.7f;
  cab.z1 = 0.75f;
  // Just the windscreen leans; the back of the cab stays upright because topZ0 is left unset.
  cab.topZ1 = 0.35f;
  cab.bevel = 0.06f;
  glazedCabin(p[kPaint], p[kGlass], cab, 0.09f);
  Block top;
  top.halfW = W * 0.5f - 0.23f;
  top.y0 = roof - 0.06f;
  top.y1 = roof;
  top.z0 = -0.72f;
  top.z1 = 0.37f;
  top.bevel = 0.025f;
  block(p[kPaint], top);
  // The side walls, tailgate and floor of the bed are all placed from these two. The length must
  // be above 1.58, or bedFront falls behind bedBack and the walls get a negative size.
  const float bedFront = -0.75f, bedBack = -L * 0.5f + 0.04f;
  for (float side : {-1.0f, 1.0f}) {
    box(p[kPaint], {side * (W * 0.5f - 0.06f), belt + 0.18f, (bedFront + bedBack) * 0.5f}, {0.1f, 0.36f, bedFront - bedBack});
    box(p[kDark], {side * 0.45f, c - 0.04f, 0.0f}, {0.14f, 0.16f, L * 0.9f});
    // Upright pipes centred 0.2 below the roof; with a length of 1.0 they end 0.3 above it.
    cylinder(p[kChrome], {side * (W * 0.5f - 0.22f), roof - 0.2f, -0.78f}, 0.06f, 1.0f, 1);
    for (float z : {l.frontZ, l.rearZ}) {
      bar(p[kDark], {side * 0.5f, c, z + 0.35f}, {side * (s.track * 0.5f - w * 0.55f), l.wheelY + 0.15f, z}, 0.09f);
      bar(p[kChrome], {side * 0.55f, c + 0.1f, z - 0.3f}, {side * (s.track * 0.5f - w * 0.55f), l.wheelY - 0.1f, z}, 0.07f);
    }
  }
  box(p[kPaint], {0.0f, belt + 0.18f, bedBack + 0.05f}, {W - 0.12f, 0.36f, 0.1f});
  box(p[kDark], {0.0f, belt + 0.02f, (bedFront + bedBack) * 0.5f}, {W - 0.2f, 0.04f, bedFront - bedBack});
  // Axle beams as long as the track less one tyre width, so they end at the inner faces of the
  // tyres.
  for (float z : {l.frontZ, l.rearZ}) cylinder(p[kDark], {0.0f, l.wheelY, z}, 0.09f, s.track - w, 0);
  bar(p[kChrome], {-W * 0.4f, c + 0.2f, L * 0.5f + 0.12f}, {W * 0.4f, c + 0.2f, L * 0.5f + 0.12f}, 0.09f);
  bar(p[kChrome], {-W * 0.3f, c + 0.2f, L * 0.5f + 0.12f}, {-W * 0.25f, belt + 0.1f, L * 0.5f + 0.02f}, 0.07f);
  bar(p[kChrome], {W * 0.3f, c + 0.2f, L * 0.5f + 0.12f}, {W * 0.25f, belt + 0.1f, L * 0.5f + 0.02f}, 0.07f);
  box(p[kDark], {0.0f, belt - 0.25f, L * 0.5f + 0.005f}, {W - 0.6f, 0.3f, 0.02f});
  box(p[kDark], {0.0f, roof + 0.07f, 0.25f}, {W - 0.5f, 0.1f, 0.12f});
  // Set into the front of the lamp bar: the bar ends at z = 0.31 and the lamps reach from 0.30 to
  // 0.34.
  for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) cylinder(p[kLamp], {x, roof + 0.07f, 0.32f}, 0.07f, 0.04f, 2, 12);
  headlights(p, W * 0.5f - 0.3f, belt - 0.2f, L * 0.5f + 0.01f, 0.11f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * (W * 0.5f - 0.2f), belt + 0.05f, bedBack - 0.005f}, {0.2f, 0.22f, 0.02f});
}

void rally(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  const float w = wheelWidth(s);
  archedBody(p, s, l, c, belt, belt - 0.14f, 0.0f, 0.07f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.1f;
  cabin.topHalfW = W * 0.5f - 0.22f;
  cabin.y0 = belt;
  cabin.y1 = roof - 0.05f;
  // The cabin reaches to within 0.2 of the tail, which gives a hatchback shape with no separate
  // boot.
  cabin.z0 = -L * 0.5f + 0.2f;
  cabin.z1 = 0.55f;
  cabin.topZ0 = -L * 0.5f + 0.55f;
  cabin.topZ1 = -0.15f;
  cabin.bevel = 0.05f;
  glazedCabin(p[kPaint], p[kGlass], cabin, 0.07f, 1.2f);
  Block top;
  top.halfW = W * 0.5f - 0.21f;
  top.y0 = roof - 0.06f;
  top.y1 = roof;
  top.z0 = -L * 0.5f + 0.52f;
  top.z1 = -0.12f;
  top.bevel = 0.025f;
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
    // Struts from below the roof line up into the wing, whose underside is at roof + 0.06.
    bar(p[kDark], {side * 0.55f, roof - 0.1f, -L * 0.5f + 0.45f}, {side * 0.55f, roof + 0.07f, -L * 0.5f + 0.35f}, 0.05f);
    box(p[kStripe], {side * (W * 0.5f + 0.004f), belt - 0.05f, 0.0f}, {0.01f, 0.07f, L - 0.3f});
    // Flaps as wide as the tyre, 0.08 behind the wheel, which is the -z side at both axles.
    box(p[kDark], {side * s.track * 0.5f, c + 0.08f, l.rearZ - s.wheelRadius - 0.08f}, {w, 0.3f, 0.02f});
    box(p[kDark], {side * s.track * 0.5f, c + 0.08f, l.frontZ - s.wheelRadius - 0.08f}, {w, 0.3f, 0.02f});
  }
  // The 0.07 is half of the nose's 0.14 drop, so the level stripe sits at the middle height of the
  // slope.
  box(p[kStripe], {0.0f, belt - 0.07f + 0.004f, L * 0.5f - 0.45f}, {0.3f, 0.01f, 0.6f});
  box(p[kDark], {0.0f, c + 0.12f, L * 0.5f + 0.02f}, {W - 0.1f, 0.16f, 0.06f});
  box(p[kDark], {0.0f, belt - 0.04f, L * 0.5f - 0.2f}, {1.0f, 0.16f, 0.06f});
  for (float x : {-0.36f, -0.12f, 0.12f, 0.36f}) cylinder(p[kLamp], {x, belt - 0.04f, L * 0.5f - 0.16f}, 0.08f, 0.04f, 2, 12);
  headlights(p, W * 0.5f - 0.25f, c + 0.34f, L * 0.5f + 0.01f, 0.08f);
  exhaust(p, {W * 0.5f - 0.4f, c + 0.1f, -L * 0.5f - 0.1f}, 0.055f, 0.25f);
  for (float side : {-1.0f, 1.0f}) box(brakes, {side * (W * 0.5f - 0.2f), belt - 0.12f, -L * 0.5f - 0.005f}, {0.26f, 0.12f, 0.02f});
}

void super(Parts& p, const VehicleModel& s, const VehicleBodyLayout& l, sl::MeshBuilder& brakes) {
  const float c = s.clearance, belt = l.beltY, roof = l.roofY, L = s.length, W = s.width;
  archedBody(p, s, l, c, belt, c + 0.24f, 0.1f, 0.06f);
  Block cabin;
  cabin.halfW = W * 0.5f - 0.24f;
  cabin.topHalfW = W * 0.5f - 0.46f;
  cabin.y0 = belt;
  // Goes the full way up to the roof, so this body has no roof plate over the cabin.
  cabin.y1 = roof;
  cabin.z0 = -0.95f;
  cabin.z1 = 0.95f;
  cabin.topZ0 = -0.55f;
  cabin.topZ1 = 0.05f;
  cabin.bevel = 0.05f;
  // The sides are 1.9 long at the belt and 0.6 at the roof, a mean of 1.25, well under 2.5, so
  // each stays a single pane.
  glazedCabin(p[kPaint], p[kGlass], cabin, 0.06f, 2.5f);
  Block deck;
  deck.halfW = W * 0.5f - 0.26f;
  deck.topHalfW = W * 0.5f - 0.5f;
  deck.y0 = belt;
  deck.y1 = belt + 0.06f;
  deck.z0 = -L * 0.5f + 0.2f;
  deck.z1 = -0.9f;
  // Higher than y1, so the deck climbs from just above the belt at the tail to near the roof,
  // where it meets the cabin's sloping back.
  deck.frontY1 = roof - 0.06f;
  deck.topZ1 = -0.56f;
  block(p[kPaint], deck);
  box(p[kPaint], {0.0f, roof + 0.06f, -L * 0.5f + 0.28f}, {W - 0.3f, 0.04f, 0.4f});
  for (float side : {-1.0f, 1.0f}) {
    bar(p[kDark], {side * 0.5f, belt + 0.03f, -L * 0.5f + 0.35f}, {side * 0.5f, roof + 0.05f, -L * 0.5f + 0.3f}, 0.05f);
    box(p[kDark], {side * (W * 0.5f + 0.004f), c + 0.3f, l.rearZ + s.wheelRadius + 0.45f}, {0.01f, 0.22f, 0.55f});
    box(p[kLamp], {side * (W * 0.5f - 0.32f), c + 0.26f, L * 0.5f - 0.1f}, {0.36f, 0.04f, 0.03f});
    exhaust(p, {side * 0.2f, c + 0.18f, -L * 0.5f - 0.09f}, 0.06f, 0.12f);
  }
  box(p[kStripe], {0.0f, belt + 0.004f, L * 0.5f - 0.55f}, {0.22f, 0.01f, 0.8f});
  box(p[kDark], {0.0f, c + 0.08f, -L * 0.5f + 0.05f}, {W - 0.3f, 0.1f, 0.3f});
  box(p[kDark], {0.0f, c + 0.06f, L * 0.5f - 0.05f}, {W - 0.4f, 0.06f, 0.2f});
  // One strip across the tail instead of a lamp on each side.
  box(brakes, {0.0f, belt - 0.1f, -L * 0.5f - 0.005f}, {W - 0.4f, 0.06f, 0.02f});
}

// A surface of revolution round the x axis through profile points
// (radius, x), smooth round the axis; each step faces its left as the
// profile runs (outward for a profile walking from -x over the top to +x).
void latheX(sl::MeshBuilder& b, const std::vector<glm::vec2>& profile, int segments) {
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const glm::vec2 p0 = profile[k], p1 = profile[k + 1];
    const glm::vec2 d = p1 - p0;
    // A repeated point has no direction, and normalizing it would give NaN.
    if (glm::length(d) < 1e-5f) continue;
    // The step turned a quarter: a step of +1 in x at constant radius gives (1, 0), straight out
    // from the axis, and a step inwards in radius gives (0, 1), facing +x.
    const glm::vec2 n = glm::normalize(glm::vec2(d.y, -d.x));  // (radial, axial)
    for (int i = 0; i < segments; ++i) {
      const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
      const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
      const glm::vec3 r0(0.0f, std::sin(a0), std::cos(a0)), r1(0.0f, std::sin(a1), std::cos(a1));
      auto at = [](const glm::vec2& q, const glm::vec3& r) { return glm::vec3(q.y, 0.0f, 0.0f) + r * q.x; };
      auto normal = [&](const glm::vec3& r) { return glm::normalize(r * n.x + glm::vec3(n.y, 0.0f, 0.0f)); };
      // Each profile step gets its own vertices, so the shading breaks at the profile points.
      // Round the axis, neighbouring quads get matching normals at their shared edge, which keeps
      // that direction smooth.
      const uint32_t v0 = b.addVertex({at(p0, r0), normal(r0), {0, 0}, glm::vec4(1.0f)});
      const uint32_t v1 = b.addVertex({at(p0, r1), normal(r1), {1, 0}, glm::vec4(1.0f)});
      const uint32_t v2 = b.addVertex({at(p1, r1), normal(r1), {1, 1}, glm::vec4(1.0f)});
      const uint32_t v3 = b.addVertex({at(p1, r0), normal(r0), {0, 1}, glm::vec4(1.0f)});
      // Picks the winding that agrees with the normals. The step must not start on the axis,
      // because with radius 0 the first edge vanishes and the cross product says nothing.
      const glm::vec3 face = glm::cross(at(p0, r1) - at(p0, r0), at(p1, r0) - at(p0, r0));
      if (glm::dot(face, normal(r0) + normal(r1)) >= 0.0f) {
        b.addTriangle(v0, v1, v2);
        b.addTriangle(v0, v2, v3);
      } else {
        b.addTriangle(v0, v2, v1);
        b.addTriangle(v0, v3, v2);
      }
    }
  }
}

}  // namespace

// Derives the heights, suspension values and boxes from the model alone, without building any
// geometry.
VehicleBodyLayout vehicleLayout(const VehicleModel& s) {
  VehicleBodyLayout l;
  const float c = s.clearance;
  // Each style must set beltY and roofY, since the boxes below and the body builders work from
  // them. Both are measured up from the clearance, so a higher car moves up as a whole.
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
  // The axles lie evenly about z = 0, so the car's origin is the middle of the wheel base.
  l.frontZ = s.wheelBase * 0.5f;
  l.rearZ = -s.wheelBase * 0.5f;
  l.exhaust = glm::vec3(0.0f, c + 0.22f, -s.length * 0.5f - 0.1f);
  // A little smaller than the visible body: width 2 and length 4 give 1.8 by 3.76, with the height
  // running from the clearance to the belt.
  l.chassisSize = glm::vec3(s.width * 0.9f, l.beltY - c, s.length * 0.94f);
  l.chassisCenter = glm::vec3(0.0f, (c + l.beltY) * 0.5f, 0.0f);
  // The floor keeps the box from going flat; the styles above have at least 0.45 between belt and
  // roof.
  l.cabinSize = glm::vec3(s.width * 0.7f, std::max(0.1f, l.roofY - l.beltY), s.length * 0.4f);
  l.cabinCenter = glm::vec3(0.0f, (l.beltY + l.roofY) * 0.5f, -0.15f);
  return l;
}

// The layout comes first because the body builders read it, and the materials must be in place
// before p.build() pairs them with the geometry.
VehicleBodyMesh buildVehicleBody(const VehicleModel& s, bool keepGeometry) {
  VehicleBodyMesh out;
  out.layout = vehicleLayout(s);
  Parts p(keepGeometry);
  out.paint = material(s.colour, 0.75f);
  out.paint->setName("Paint");
  out.paint->setClearCoat(1.0f);
  // The body's material list and out.paint hold the same pointer, so a change made through
  // out.paint shows on the body.
  p.mats[kPaint] = out.paint;
  p.mats[kDark] = material({0.07f, 0.07f, 0.08f, 1.0f}, 0.25f);
  p.mats[kGlass] = material({0.08f, 0.11f, 0.15f, 1.0f}, 1.0f);
  p.mats[kGlass]->setClearCoat(0.8f);
  p.mats[kChrome] = material({0.78f, 0.79f, 0.8f, 1.0f}, 0.95f);
  p.mats[kLamp] = material({1.0f, 0.97f, 0.85f, 1.0f}, 0.5f, {0.9f, 0.88f, 0.75f});
  // The truck adds no stripe pieces, so build() leaves this material out of its list.
  glm::vec4 stripe = s.body == VehicleBody::Rally ? glm::vec4(0.05f, 0.2f, 0.7f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.95f, 1.0f);
  p.mats[kStripe] = material(stripe, 0.8f);
  sl::MeshBuilder brakes(keepGeometry);
  switch (s.body) {
    case VehicleBody::Buggy: buggy(p, s, out.layout, brakes); break;
    case VehicleBody::Muscle: muscle(p, s, out.layout, brakes); break;
    case VehicleBody::Truck: truck(p, s, out.layout, brakes); break;
    case VehicleBody::Rally: rally(p, s, out.layout, brakes); break;
    case VehicleBody::Super: super(p, s, out.layout, brakes); break;
  }
  out.body = p.build(s, out.layout.roofY);
  // Kept out of `out.body` and returned without a material, so the lamps can be handled apart from
  // the rest of the car.
  out.brakeLights = brakes.build();
  return out;
}

// The axle runs along x and the rim's face, with spokes and hub, is on the +x side, so that side
// belongs on the outside of the car. `light` lowers the segment counts and halves the tread
// blocks.
PartMesh buildWheelMesh(const VehicleModel& s, bool light, bool keepGeometry) {
  const float r = s.wheelRadius, w = wheelWidth(s);
  const bool offroad = s.body == VehicleBody::Buggy || s.body == VehicleBody::Truck;
  const float rimR = r * (offroad ? 0.58f : 0.66f);
  // Smaller than the wheel radius to leave room for the blocks. Off road the lugs are centred at
  // 0.93 of the radius and are 0.1 of it thick, so they end at about 0.98.
  const float tread = r * (offroad ? 0.9f : 0.97f);
  const float h = w * 0.5f;
  sl::MeshBuilder tyre(keepGeometry), rim(keepGeometry), hub(keepGeometry);
  // Rounded shoulders and bulging sidewalls, not a cylinder's hard edge.
  latheX(tyre, {{rimR, -h * 0.92f}, {tread * 0.9f, -h}, {tread * 0.98f, -h * 0.86f}, {tread, -h * 0.6f},
                {tread, h * 0.6f}, {tread * 0.98f, h * 0.86f}, {tread * 0.9f, h}, {rimR, h * 0.92f}},
         light ? 16 : 28);
  // Tread blocks: chunky lugs off road, a fine two-row pattern on the road;
  // either way they show the wheel turning.
  const int lugs = (offroad ? 16 : 28) / (light ? 2 : 1);
  for (int i = 0; i < lugs; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(lugs) * glm::two_pi<float>();
    const glm::vec3 radial(0.0f, std::sin(a), std::cos(a)), tangent(0.0f, std::cos(a), -std::sin(a));
    if (offroad) {
      for (float x : {-h * 0.3f, h * 0.3f}) {
        const float shift = x < 0.0f ? 0.0f : 0.5f;  // staggered rows
        // The second row is turned by half a step: with 16 lugs the step is 22.5 degrees and the
        // shift 11.25.
        const float b2 = a + shift * glm::two_pi<float>() / static_cast<float>(lugs);
        const glm::vec3 rr(0.0f, std::sin(b2), std::cos(b2)), tt(0.0f, std::cos(b2), -std::sin(b2));
        const glm::vec3 at = glm::vec3(x, 0.0f, 0.0f) + rr * (tread + r * 0.03f);
        bar(tyre, at - tt * (r * 0.08f), at + tt * (r * 0.08f), r * 0.1f);
      }
    } else {
      for (float x : {-h * 0.35f, h * 0.35f}) {
        const glm::vec3 at = glm::vec3(x, 0.0f, 0.0f) + radial * (tread + r * 0.008f);
        // The two ends are moved opposite ways along x, which sets each block at a slant across
        // the tread.
        bar(tyre, at - tangent * (r * 0.045f) - glm::vec3(h * 0.2f, 0, 0), at + tangent * (r * 0.045f) + glm::vec3(h * 0.2f, 0, 0),
            r * 0.03f);
      }
    }
  }
  // The rim: a barrel inside the tyre, a lip, and a dished face.
  latheX(rim, {{rimR * 0.98f, -h * 0.9f}, {rimR, h * 0.75f}, {rimR * 1.05f, h * 0.85f}, {rimR * 0.96f, h * 0.95f},
               {rimR * 0.9f, h * 0.85f}},
         light ? 12 : 24);
  const int spokes = s.body == VehicleBody::Super ? 10 : s.body == VehicleBody::Rally ? 6 : 5;
  for (int i = 0; i < spokes; ++i) {
    float a = static_cast<float>(i) / static_cast<float>(spokes) * glm::two_pi<float>();
    // The outer end lies at 0.8 of the half width and the inner at 0.92, so the spokes slope
    // inwards from hub to rim.
    glm::vec3 out(h * 0.8f, std::sin(a) * rimR * 0.92f, std::cos(a) * rimR * 0.92f);
    // The ten-spoke wheel gets thinner spokes, so gaps remain between them.
    bar(rim, {h * 0.92f, 0.0f, 0.0f}, out, r * (spokes > 6 ? 0.05f : 0.09f));
  }
  cylinder(rim, {h * 0.9f, 0.0f, 0.0f}, r * 0.17f, 0.07f, 0, light ? 8 : 14);
  // Dark behind the spokes, with the brake disc showing through.
  cylinder(hub, {h * 0.45f, 0.0f, 0.0f}, rimR * 0.97f, 0.02f, 0, light ? 12 : 20);
  // Sits further out than the dark backing and is smaller, so a ring of the backing shows around
  // it.
  cylinder(hub, {h * 0.55f, 0.0f, 0.0f}, rimR * 0.75f, 0.03f, 0, light ? 12 : 20);
  for (int i = 0; i < (light ? 0 : 5); ++i) {
    float a = static_cast<float>(i) / 5.0f * glm::two_pi<float>();
    cylinder(rim, {h * 0.95f, std::sin(a) * r * 0.1f, std::cos(a) * r * 0.1f}, r * 0.02f, 0.03f, 0, 6);
  }
  PartMesh m;
  sl::MeshBuilder all(keepGeometry);
  // The order tyre, rim, hub must match the material list below, which is assigned by position.
  all.append(*tyre.build());
  all.beginSubmesh();
  all.append(*rim.build());
  all.beginSubmesh();
  all.append(*hub.build());
  m.mesh = all.build();
  // Buggy and Muscle keep this colour; the other three styles replace it.
  glm::vec4 rimColour(0.78f, 0.79f, 0.81f, 1.0f);
  if (s.body == VehicleBody::Super) rimColour = {0.16f, 0.16f, 0.18f, 1.0f};
  if (s.body == VehicleBody::Rally) rimColour = {0.92f, 0.92f, 0.9f, 1.0f};
  if (s.body == VehicleBody::Truck) rimColour = {0.25f, 0.26f, 0.28f, 1.0f};
  m.materials = {material({0.07f, 0.07f, 0.075f, 1.0f}, 0.12f), material(rimColour, 0.9f),
                 material({0.12f, 0.12f, 0.13f, 1.0f}, 0.4f)};
  return m;
}

}  // namespace game
