/*
 * Stores triangle meshes and makes them from arrays or as procedural shapes. Geometry enters a
 * Mesh through set(), which drops bad triangles and ranges; later edits end in changed(), which
 * raises the version and refits the bounds. MeshBuilder collects vertices, indices and material
 * ranges, hands them to set() in build() and is then empty for reuse. The shape functions fill
 * local builders, with lathe() and disc() supplying the round parts, while triangles() constructs
 * a Mesh directly. A triangle faces the side from which its corners run counter-clockwise, so
 * corner order matters throughout.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"

namespace sl {
namespace {
std::atomic<uint64_t> g_nextMeshId{1};
}

Mesh::Mesh() : id_(g_nextMeshId++) {}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices) : Mesh() {
  set(std::move(vertices), std::move(indices));
}

// Input is repaired rather than refused: of 7 indices the last is cut with a warning and the other
// 6 stay if in range. Empty input ends as one range of zero length.
void Mesh::set(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes) {
  vertices_ = std::move(vertices);
  const size_t given = indices.size();
  indices.resize(given - given % 3);
  bool bad = false;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    if (indices[t] >= vertices_.size() || indices[t + 1] >= vertices_.size() || indices[t + 2] >= vertices_.size()) {
      bad = true;
      break;
    }
  }
  if (bad || given % 3 != 0) {
    log::warning("Mesh: indices past the vertices or not whole triangles; bad triangles dropped");
    std::vector<uint32_t> kept;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      if (indices[t] < vertices_.size() && indices[t + 1] < vertices_.size() && indices[t + 2] < vertices_.size()) {
        kept.insert(kept.end(), {indices[t], indices[t + 1], indices[t + 2]});
      }
    }
    indices = std::move(kept);
    // Dropping triangles shifts what follows, so the given ranges could now start at the wrong
    // index. They are discarded and the whole mesh becomes one range, which takes the first
    // material.
    submeshes.clear();
  }
  indices_ = std::move(indices);
  submeshes_.clear();
  for (const Submesh& s : submeshes) {
    // The sum is done in 64 bits because two large 32-bit values could wrap round and pass the
    // test. Empty ranges are skipped too, which moves later ranges to a lower material slot.
    if (s.firstIndex + static_cast<uint64_t>(s.indexCount) <= indices_.size() && s.indexCount > 0) submeshes_.push_back(s);
  }
  if (submeshes_.empty()) submeshes_.push_back({0, static_cast<uint32_t>(indices_.size())});
  changed();
}

void Mesh::tint(const glm::vec4& color) {
  for (Vertex& v : vertices_) v.color *= color;
  changed();
}

void Mesh::recomputeNormals() {
  std::vector<glm::vec3> acc(vertices_.size(), glm::vec3(0.0f));
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    const glm::vec3& a = vertices_[indices_[t]].position;
    const glm::vec3& b = vertices_[indices_[t + 1]].position;
    const glm::vec3& c = vertices_[indices_[t + 2]].position;
    // The cross product is left unnormalised: its length is twice the triangle's area, so large
    // triangles weigh more in the sum. Legs of 2 and 3 at a right angle add a vector of length 6.
    glm::vec3 n = glm::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) acc[indices_[t + k]] += n;
  }
  for (size_t i = 0; i < vertices_.size(); ++i) {
    float len = glm::length(acc[i]);
    // A vertex that no triangle uses, or whose triangles have no area or cancel out, keeps the
    // normal it had.
    if (len > 1e-12f) vertices_[i].normal = acc[i] / len;
  }
  changed();
}

// Must run after every edit to the vertices or indices; otherwise the version stays and the bounds
// describe the old shape. A mesh without vertices gets zero bounds at the origin.
void Mesh::changed() {
  ++version_;
  if (vertices_.empty()) {
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    return;
  }
  boundsMin_ = boundsMax_ = vertices_.front().position;
  for (const Vertex& v : vertices_) {
    boundsMin_ = glm::min(boundsMin_, v.position);
    boundsMax_ = glm::max(boundsMax_, v.position);
  }
}

uint32_t MeshBuilder::addVertex(const Vertex& v) {
  if (!keep_) return static_cast<uint32_t>(counted_++);
  vertices_.push_back(v);
  return static_cast<uint32_t>(vertices_.size() - 1);
}

void MeshBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
  if (keep_) indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::addQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          const glm::vec4& color, glm::vec2 uvScale) {
  if (!keep_) {
    counted_ += 4;
    return;
  }
  // The normal comes from corners a, b and d alone, so c should lie in their plane. With a =
  // (0,0,0), b = (1,0,0) and d = (0,0,-1) the cross product is (0,1,0), facing up.
  glm::vec3 n = glm::cross(b - a, d - a);
  float len = glm::length(n);
  n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  uint32_t i0 = addVertex({a, n, glm::vec2(0, 0) * uvScale, color});
  uint32_t i1 = addVertex({b, n, glm::vec2(1, 0) * uvScale, color});
  uint32_t i2 = addVertex({c, n, glm::vec2(1, 1) * uvScale, color});
  uint32_t i3 = addVertex({d, n, glm::vec2(0, 1) * uvScale, color});
  addTriangle(i0, i1, i2);
  addTriangle(i0, i2, i3);
}

void MeshBuilder::addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color) {
  if (!keep_) {
    counted_ += 3;
    return;
  }
  glm::vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  uint32_t i0 = addVertex({a, n, {0, 0}, color});
  uint32_t i1 = addVertex({b, n, {1, 0}, color});
  uint32_t i2 = addVertex({c, n, {0.5f, 1}, color});
  addTriangle(i0, i1, i2);
}

// Only vertices and indices are taken over: the source's own submesh ranges are lost and its
// triangles join the range now open. Corner order is kept, so a mirroring transform would make
// them face the other way.
void MeshBuilder::append(const Mesh& mesh, const glm::mat4& transform, const glm::vec4& tint) {
  if (!keep_) {
    counted_ += mesh.vertices().size();
    return;
  }
  // Must be read before the loop adds vertices. With 10 vertices already here, the source's index
  // 3 becomes 13.
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  // The inverse transpose keeps normals at right angles to the surface under uneven scaling, where
  // the plain matrix would tilt them.
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(transform)));
  for (Vertex v : mesh.vertices()) {
    v.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
    glm::vec3 n = normalMat * v.normal;
    float len = glm::length(n);
    v.normal = len > 1e-12f ? n / len : v.normal;
    v.color *= tint;
    vertices_.push_back(v);
  }
  for (uint32_t i : mesh.indices()) indices_.push_back(base + i);
}

// Records the indices added since the last range ended. After 6 indices the first call stores {0,
// 6}; 12 more and build() stores {6, 12}. A call with nothing new adds no range, so an empty piece
// holds no material slot.
void MeshBuilder::beginSubmesh() {
  const uint32_t start = submeshes_.empty() ? 0 : submeshes_.back().firstIndex + submeshes_.back().indexCount;
  if (!submeshes_.empty() || !indices_.empty()) {
    // Close the open range (everything since the last start).
    if (submeshes_.empty()) {
      submeshes_.push_back({0, static_cast<uint32_t>(indices_.size())});
    } else if (indices_.size() > start) {
      submeshes_.push_back({start, static_cast<uint32_t>(indices_.size() - start)});
    }
  }
}

MeshPtr MeshBuilder::build() {
  if (!keep_) {
    counted_ = 0;
    return std::make_shared<Mesh>();
  }
  beginSubmesh();
  auto mesh = std::make_shared<Mesh>();
  mesh->set(std::move(vertices_), std::move(indices_), std::move(submeshes_));
  vertices_.clear();
  indices_.clear();
  submeshes_.clear();
  return mesh;
}

namespace meshes {
namespace {
constexpr float kPi = glm::pi<float>();

// A ring of quads around the y axis between two (radius, y) profile points.
void lathe(MeshBuilder& b, float r0, float y0, float r1, float y1, int segments, const glm::vec4& color, bool smooth) {
  // The direction of travel picks the side. Going up at a fixed radius gives edge (0, 1) and
  // normal (1, 0), away from the axis; going inward at a fixed height gives edge (-1, 0) and
  // normal (0, 1), upward. Swapping the points turns the surface over.
  const glm::vec2 edge(r1 - r0, y1 - y0);
  if (glm::length(edge) < 1e-9f) return;
  // The profile's normal; the winding below faces the same way.
  const glm::vec2 pn = glm::normalize(glm::vec2(edge.y, -edge.x));
  for (int i = 0; i < segments; ++i) {
    float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    glm::vec3 n0 = glm::normalize(d0 * pn.x + glm::vec3(0, pn.y, 0));
    glm::vec3 n1 = glm::normalize(d1 * pn.x + glm::vec3(0, pn.y, 0));
    // Flat shading gives all four corners the direction halfway between the two edges, which is
    // possible because neighbouring quads do not share vertices.
    if (!smooth) n0 = n1 = glm::normalize((d0 + d1) * 0.5f * pn.x + glm::vec3(0, pn.y, 0));
    float u0 = static_cast<float>(i) / static_cast<float>(segments), u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    uint32_t a = b.addVertex({d0 * r0 + glm::vec3(0, y0, 0), n0, {u0, 0}, color});
    uint32_t bb = b.addVertex({d1 * r0 + glm::vec3(0, y0, 0), n1, {u1, 0}, color});
    uint32_t c = b.addVertex({d1 * r1 + glm::vec3(0, y1, 0), n1, {u1, 1}, color});
    uint32_t d = b.addVertex({d0 * r1 + glm::vec3(0, y1, 0), n0, {u0, 1}, color});
    // Facing outward from the axis.
    b.addTriangle(a, c, bb);
    b.addTriangle(a, d, c);
  }
}

void disc(MeshBuilder& b, float r, float y, bool up, int segments, const glm::vec4& color) {
  glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  uint32_t centre = b.addVertex({{0, y, 0}, n, {0.5f, 0.5f}, color});
  std::vector<uint32_t> ring;
  // The ring holds segments + 1 points: the last repeats the first position, so the loop below can
  // read ring[i + 1] without wrapping.
  for (int i = 0; i <= segments; ++i) {
    float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    ring.push_back(b.addVertex({{std::cos(a) * r, y, std::sin(a) * r}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, color}));
  }
  for (int i = 0; i < segments; ++i) {
    // Angles grow from +x towards +z, which is clockwise seen from above, so the upper face takes
    // the ring backwards.
    if (up) b.addTriangle(centre, ring[i + 1], ring[i]);
    else b.addTriangle(centre, ring[i], ring[i + 1]);
  }
}

}  // namespace

MeshPtr box(const glm::vec3& size, const glm::vec4& color) {
  MeshBuilder b;
  const glm::vec3 h = size * 0.5f;
  // +x, -x, +y, -y, +z, -z
  b.addQuad({h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, color);
  b.addQuad({-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, color);
  b.addQuad({-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, color);
  b.addQuad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, color);
  b.addQuad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, color);
  b.addQuad({h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, color);
  return b.build();
}

MeshPtr wedge(const glm::vec3& size, const glm::vec4& color) {
  MeshBuilder b;
  const float x = size.x * 0.5f, y = size.y, z = size.z * 0.5f;
  b.addQuad({-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, color);      // bottom
  b.addQuad({-x, 0, z}, {x, 0, z}, {x, y, z}, {-x, y, z}, color);        // back wall (+z)
  b.addQuad({-x, y, z}, {x, y, z}, {x, 0, -z}, {-x, 0, -z}, color);      // slope
  b.addTriangle(glm::vec3(x, 0, z), glm::vec3(x, 0, -z), glm::vec3(x, y, z), color);
  b.addTriangle(glm::vec3(-x, 0, -z), glm::vec3(-x, 0, z), glm::vec3(-x, y, z), color);
  return b.build();
}

MeshPtr cylinder(float radius, float height, int segments, const glm::vec4& color) {
  segments = std::max(segments, 3);
  MeshBuilder b;
  const float h = height * 0.5f;
  lathe(b, radius, -h, radius, h, segments, color, true);
  disc(b, radius, h, true, segments, color);
  disc(b, radius, -h, false, segments, color);
  return b.build();
}

MeshPtr sphere(float radius, int segments, int rings, const glm::vec4& color) {
  segments = std::max(segments, 3);
  // With one ring both pole tests below would fail and no triangle would be made.
  rings = std::max(rings, 2);
  MeshBuilder b;
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / static_cast<float>(rings);
    float phi = v * kPi;
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / static_cast<float>(segments);
      float th = u * 2.0f * kPi;
      glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
      b.addVertex({n * radius, n, {u, v}, color});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // Here a is on the upper ring and c right below it. With 24 segments a row is 25 vertices,
      // so r = 1, s = 2 gives a = 27 and c = 52.
      uint32_t a = r * row + s, c = (r + 1) * row + s;
      // The rings at the poles shrink to a point: one triangle per segment.
      if (r > 0) b.addTriangle(a, a + 1, c + 1);
      if (r < rings - 1) b.addTriangle(a, c + 1, c);
    }
  }
  return b.build();
}

MeshPtr plane(const glm::vec2& size, glm::vec2 uvScale, const glm::vec4& color) {
  MeshBuilder b;
  const float x = size.x * 0.5f, z = size.y * 0.5f;
  b.addQuad({-x, 0, z}, {x, 0, z}, {x, 0, -z}, {-x, 0, -z}, color, uvScale);
  return b.build();
}

MeshPtr coin(float radius, float thickness, const glm::vec4& color, int segments) {
  // Built around y, then turned to face +z.
  MeshBuilder b;
  const int seg = std::max(segments, 6);
  // The recess is half of h, so the two faces cannot meet. A thickness of 0.12 gives h = 0.06 and
  // faces 0.03 either side of the middle.
  const float h = thickness * 0.5f, inner = radius * 0.78f, dip = thickness * 0.25f;
  const glm::vec4 face = color * glm::vec4(0.92f, 0.92f, 0.92f, 1.0f);
  lathe(b, radius, -h, radius, h, seg, color, true);
  for (float side : {1.0f, -1.0f}) {
    // Rim top, its inner wall down to the recessed face, and the face.
    MeshBuilder ring;
    lathe(ring, radius, h, inner, h, seg, color, false);
    lathe(ring, inner, h, inner, h - dip, seg, face, false);
    disc(ring, inner, h - dip, true, seg, face);
    glm::mat4 m(1.0f);
    // Half a turn about x, which negates both y and z. Negating y alone would also move the side
    // down but would turn its triangles inside out.
    if (side < 0) m = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
    b.append(*ring.build(), m);
  }
  MeshPtr m = b.build();
  MeshBuilder turned;
  // Turn the disc's axis from y to z.
  glm::mat4 rot(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 0, 1));
  turned.append(*m, rot);
  return turned.build();
}

MeshPtr arrow(float length, float width, float thickness, const glm::vec4& color) {
  MeshBuilder b;
  const float hz = length * 0.5f, head = length * 0.45f, shaft = width * 0.22f, hw = width * 0.5f, t = thickness;
  // Outline in xz, clockwise seen from above, so the side walls face out.
  const std::vector<glm::vec2> o = {{-shaft, -hz}, {shaft, -hz}, {shaft, hz - head}, {hw, hz - head},
                                    {0, hz},       {-hw, hz - head}, {-shaft, hz - head}};
  auto top = [&](glm::vec2 p) { return glm::vec3(p.x, t, p.y); };
  auto bot = [&](glm::vec2 p) { return glm::vec3(p.x, 0, p.y); };
  // Top: shaft quad and head triangle, seen from above.
  b.addQuad(top(o[0]), top(o[6]), top(o[2]), top(o[1]), color);
  b.addTriangle(top(o[5]), top(o[4]), top(o[3]), color);
  b.addQuad(bot(o[0]), bot(o[1]), bot(o[2]), bot(o[6]), color);
  b.addTriangle(bot(o[5]), bot(o[3]), bot(o[4]), color);
  for (size_t i = 0; i < o.size(); ++i) {
    glm::vec2 p = o[i], q = o[(i + 1) % o.size()];
    b.addQuad(bot(p), top(p), top(q), bot(q), color);
  }
  return b.build();
}

MeshPtr triangles(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                  const std::vector<glm::vec3>& normals, const std::vector<glm::vec2>& uvs,
                  const std::vector<glm::vec4>& colors) {
  const size_t n = positions.size();
  auto fits = [&](size_t size, const char* what) {
    // An empty array is quietly treated as missing; only a wrong, non-zero length is logged. With
    // no positions, an empty array counts as matching.
    if (size == 0 || size == n) return size == n;
    log::warning(std::string("Mesh: ") + what + " array does not match the positions; ignored");
    return false;
  };
  const bool hasNormals = fits(normals.size(), "normal");
  const bool hasUvs = fits(uvs.size(), "uv");
  const bool hasColors = fits(colors.size(), "colour");
  std::vector<Vertex> vs(n);
  for (size_t i = 0; i < n; ++i) {
    vs[i].position = positions[i];
    if (hasNormals) vs[i].normal = normals[i];
    if (hasUvs) vs[i].uv = uvs[i];
    if (hasColors) vs[i].color = colors[i];
  }
  auto mesh = std::make_shared<Mesh>(std::move(vs), indices);
  // Runs on the finished mesh, because the constructor has by then removed indices that would read
  // past the vertices.
  if (!hasNormals) mesh->recomputeNormals();
  return mesh;
}

}  // namespace meshes
}  // namespace sl
