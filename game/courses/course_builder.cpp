#include "game/courses/course_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "game/courses/course_art.h"
#include "game/courses/course_track.h"

namespace game {
namespace {

using sl::Object;

constexpr float kKerb = 0.8f;        // kerb stripe width
constexpr float kDeck = 0.8f;        // road thickness
constexpr float kGroundBelow = 14.0f;  // ground this far under the lowest road
constexpr float kFailBelow = 4.0f;     // fail zone's top this far under the lowest road
constexpr float kPillarEvery = 30.0f;

std::string numbered(const char* prefix, int n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
  return buf;
}

Object& child(sl::Engine& e, Object& parent, const std::string& name) { return e.create(name, &parent); }

void addTrigger(Object& o, const glm::vec3& size, const glm::vec3& center) {
  auto& c = o.add<sl::BoxCollider>();
  c.setSize(size);
  c.setCenter(center);
  c.setTrigger(true);
}

sl::MeshRenderer& addRenderer(Object& o, sl::MeshPtr mesh, sl::MaterialPtr material, bool shadows = true) {
  auto& r = o.add<sl::MeshRenderer>(std::move(mesh), std::move(material));
  r.setCastShadows(shadows);
  return r;
}

// Deterministic scatter, the same on every build.
struct Rng {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) & 0xFFFFFF) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// A quad with explicit uvs and the winding the mesh builder uses (normal =
// (b - a) x (d - a)).
void quad(sl::MeshBuilder& b, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
          const glm::vec2& t0, const glm::vec2& t1, const glm::vec2& t2, const glm::vec2& t3,
          const glm::vec4& color = glm::vec4(1.0f)) {
  glm::vec3 n = glm::cross(p1 - p0, p3 - p0);
  const float len = glm::length(n);
  n = len > 1e-9f ? n / len : glm::vec3(0, 1, 0);
  const uint32_t i0 = b.addVertex({p0, n, t0, color});
  const uint32_t i1 = b.addVertex({p1, n, t1, color});
  const uint32_t i2 = b.addVertex({p2, n, t2, color});
  const uint32_t i3 = b.addVertex({p3, n, t3, color});
  b.addTriangle(i0, i1, i2);
  b.addTriangle(i0, i2, i3);
}

struct Section {
  glm::vec3 l, r, lk, rk, lb, rb;  // edges, kerb inner edges, bottom edges
  float v;                         // distance, for uvs and stripes
  float hw;
};

Section section(const CoursePoint& p) {
  const glm::vec3 up(0, 1, 0);
  const glm::vec3 lat = p.right * std::cos(p.bank) + up * std::sin(p.bank);
  const glm::vec3 normal = up * std::cos(p.bank) - p.right * std::sin(p.bank);
  Section s;
  s.hw = p.halfWidth;
  s.l = p.position - p.halfWidth * lat;
  s.r = p.position + p.halfWidth * lat;
  s.lk = p.position - (p.halfWidth - kKerb) * lat;
  s.rk = p.position + (p.halfWidth - kKerb) * lat;
  s.lb = s.l - kDeck * normal;
  s.rb = s.r - kDeck * normal;
  s.v = p.distance;
  return s;
}

// One piece of road: the points [first, last] of the path.
void buildRoad(sl::Engine& e, Object& road, const std::string& name, const CoursePath& path, size_t first,
               size_t last, bool bridge, bool capStart, bool capEnd, float groundY, const CourseArt& art) {
  const auto& pts = path.points();
  const bool keep = e.renderMeshes();
  sl::MeshBuilder top(keep), kerb(keep), deck(keep);
  std::vector<glm::vec3> colVerts;
  std::vector<uint32_t> colIdx;
  const glm::vec4 red(0.86f, 0.12f, 0.12f, 1), white(0.96f, 0.96f, 0.96f, 1);
  Section prev = section(pts[first]);
  colVerts.push_back(prev.l);
  colVerts.push_back(prev.r);
  float lastPillar = -1e9f;
  for (size_t i = first + 1; i <= last; ++i) {
    const Section s = section(pts[i]);
    const float w = s.hw - kKerb, pw = prev.hw - kKerb;
    // uvs in metres; the materials scale them.
    quad(top, s.lk, s.rk, prev.rk, prev.lk, {-w, s.v}, {w, s.v}, {pw, prev.v}, {-pw, prev.v});
    const glm::vec4 stripe = static_cast<int>(std::floor(prev.v / 3.0f)) % 2 == 0 ? red : white;
    quad(kerb, s.l, s.lk, prev.lk, prev.l, {0, 1}, {1, 1}, {1, 0}, {0, 0}, stripe);
    quad(kerb, s.rk, s.r, prev.r, prev.rk, {0, 1}, {1, 1}, {1, 0}, {0, 0}, stripe);
    quad(deck, prev.lb, s.lb, s.l, prev.l, {prev.v, 0}, {s.v, 0}, {s.v, 1}, {prev.v, 1});
    quad(deck, s.rb, prev.rb, prev.r, s.r, {s.v, 0}, {prev.v, 0}, {prev.v, 1}, {s.v, 1});
    quad(deck, prev.lb, prev.rb, s.rb, s.lb, {0, prev.v}, {1, prev.v}, {1, s.v}, {0, s.v});
    const uint32_t base = static_cast<uint32_t>(colVerts.size());
    colVerts.push_back(s.l);
    colVerts.push_back(s.r);
    // Same winding as the render mesh: up-facing.
    colIdx.insert(colIdx.end(), {base, base + 1, base - 1, base, base - 1, base - 2});
    if (pts[i].distance - lastPillar >= kPillarEvery && pts[i].position.y - kDeck - groundY > 1.0f) {
      lastPillar = pts[i].distance;
      const glm::vec3 foot(pts[i].position.x, groundY, pts[i].position.z);
      const float h = pts[i].position.y - kDeck - groundY + 0.2f;
      const float thick = bridge ? 0.6f : 1.0f;
      deck.append(*art.pillarMesh,
                  glm::scale(glm::translate(glm::mat4(1.0f), foot + glm::vec3(0, h * 0.5f, 0)), glm::vec3(thick, h, thick)));
    }
    prev = s;
  }
  auto cap = [&](const Section& s, bool front) {
    if (front) {
      quad(deck, s.lb, s.rb, s.r, s.l, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    } else {
      quad(deck, s.rb, s.lb, s.l, s.r, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    }
  };
  if (capStart) cap(section(pts[first]), false);
  if (capEnd) cap(section(pts[last]), true);

  sl::MeshBuilder all(keep);
  all.append(*top.build());
  all.beginSubmesh();
  all.append(*kerb.build());
  all.beginSubmesh();
  all.append(*deck.build());
  Object& o = child(e, road, name);
  auto& r = o.add<sl::MeshRenderer>(all.build(), std::vector<sl::MaterialPtr>{bridge ? art.planks : art.asphalt,
                                                                            art.kerb, art.deck});
  r.setCastShadows(true);
  o.add<sl::MeshCollider>().setMesh(std::move(colVerts), std::move(colIdx));
}

// Verges: a flat strip of grass each side of the road where the road runs
// at grade, drivable but slow, ending in a drop down to the ground far
// below. Bridges and gaps have none (there the car really leaves the
// course); beside a ramp the verge stays at the ramp's foot.
constexpr float kVerge = 10.0f;       // flat width beyond the road edge
constexpr sl::Surface kGrass{0.7f, 3.0f};
constexpr float kVergeChunk = 100.0f;
constexpr float kVergeTolerance = 0.02f;  // metres a merged quad may stray from the points it skips
constexpr size_t kVergeMaxSpan = 40;      // points one quad may span
constexpr size_t kVergeFarStride = 3;
constexpr float kVergeFarFrom = 100.0f;   // metres from a piece's centre

bool hasVerge(const CourseDesc& desc, const CoursePoint& p) {
  if (!p.road) return false;
  if (p.piece < 0) return true;
  const CoursePiece::Kind k = desc.pieces[static_cast<size_t>(p.piece)].kind;
  return k != CoursePiece::Kind::Bridge && k != CoursePiece::Kind::Gap;
}

void buildVerges(sl::Engine& e, Object& parent, const CourseDesc& desc, const CoursePath& path, float groundY,
                 const CourseArt& art) {
  const auto& pts = path.points();
  const size_t n = pts.size();
  static const sl::MeshPtr markMesh = sl::meshes::box({0.16f, 0.9f, 0.16f});
  // The height each point's verge lies at: the road's, but a ramp's foot.
  std::vector<float> rampFoot(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const int pc = pts[i].piece;
    const bool ramp = pc >= 0 && desc.pieces[static_cast<size_t>(pc)].kind == CoursePiece::Kind::Ramp;
    rampFoot[i] = ramp ? (i > 0 && pts[i - 1].piece == pc ? rampFoot[i - 1] : pts[i].position.y) : pts[i].position.y;
  }
  // How far out the inner side of a bend may reach before it folds over.
  std::vector<float> reachL(n, 1e9f), reachR(n, 1e9f);
  for (size_t i = 1; i + 1 < n; ++i) {
    const glm::vec3 a = pts[i - 1].forward, b = pts[i + 1].forward;
    const float ds = std::max(1e-3f, pts[i + 1].distance - pts[i - 1].distance);
    const float turn = (a.z * b.x - a.x * b.z) / ds;  // > 0 turning right
    if (std::abs(turn) < 1e-4f) continue;
    const float reach = std::max(0.0f, 0.85f / std::abs(turn) - pts[i].halfWidth);
    (turn > 0.0f ? reachR : reachL)[i] = reach;
  }
  // A bend limits its neighbours too: a straight's long drop ending beside
  // a tight bend reached past the bend's centre and folded the face between
  // them over, a grey wedge on the inside of the bend.
  constexpr float window = 50.0f;  // metres each way, past the longest drop
  for (std::vector<float>* reach : {&reachL, &reachR}) {
    const std::vector<float> raw = *reach;
    for (size_t i = 0; i < n; ++i) {
      if (raw[i] >= 1e9f) continue;
      for (size_t k = i; k > 0 && pts[i].distance - pts[k - 1].distance < window; --k) {
        (*reach)[k - 1] = std::min((*reach)[k - 1], raw[i]);
      }
      for (size_t k = i + 1; k < n && pts[k].distance - pts[i].distance < window; ++k) {
        (*reach)[k] = std::min((*reach)[k], raw[i]);
      }
    }
  }
  for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
    const float side = sideIndex == 0 ? -1.0f : 1.0f;
    const auto& reach = sideIndex == 0 ? reachL : reachR;
    size_t i = 0;
    int run = 0;
    while (i < n) {
      while (i < n && !hasVerge(desc, pts[i])) ++i;
      size_t j = i;
      while (j + 1 < n && hasVerge(desc, pts[j + 1])) ++j;
      if (i >= n) break;
      if (j > i) {
        // One submesh in the verge's material: the drop and the marker posts
        // take their own colours from the vertices, so a piece of verge is
        // one draw call.
        sl::MeshBuilder look(e.renderMeshes());
        float nextMark = pts[i].distance + 2.0f;
        std::vector<glm::vec3> colVerts;
        std::vector<uint32_t> colIdx;
        struct Ring {
          glm::vec3 in, out, foot, right;
          float v;
        };
        auto ring = [&](size_t k) {
          const Section s = section(pts[k]);
          Ring r;
          r.in = side < 0 ? s.l : s.r;
          const float y = std::min(r.in.y, rampFoot[k]);
          r.in.y = y - 0.02f;
          const float flat = std::min(kVerge, reach[k]);
          const float fall = std::max(0.0f, y - groundY);
          const float outward = std::min(fall, std::max(0.0f, reach[k] - flat));
          r.out = r.in + pts[k].right * (side * flat);
          r.foot = r.out + pts[k].right * (side * std::max(outward, fall * 0.25f));
          r.foot.y = groundY;
          r.right = pts[k].right;
          r.v = pts[k].distance;
          return r;
        };
        std::vector<Ring> rings;
        rings.reserve(j - i + 1);
        for (size_t k = i; k <= j; ++k) rings.push_back(ring(k));
        // Where the verge runs straight and even, one long quad does the
        // work of many: fewer triangles to draw and for the wheels' rays.
        auto fits = [&](size_t a, size_t b) {
          const float span = rings[b].v - rings[a].v;
          for (size_t m = a + 1; m < b && span > 0.0f; ++m) {
            const float t = (rings[m].v - rings[a].v) / span;
            for (const glm::vec3 Ring::*f : {&Ring::in, &Ring::out, &Ring::foot}) {
              if (glm::distance(rings[m].*f, glm::mix(rings[a].*f, rings[b].*f, t)) > kVergeTolerance) return false;
            }
          }
          return true;
        };
        // The flat top and the drop between two rings, wound to face up (left
        // side) or mirrored (right side).
        auto faces = [&](sl::MeshBuilder& m, const Ring& prev, const Ring& r) {
          if (side < 0) {
            quad(m, r.out, r.in, prev.in, prev.out, {-kVerge, r.v}, {0, r.v}, {0, prev.v}, {-kVerge, prev.v});
            quad(m, r.foot, r.out, prev.out, prev.foot, {0, r.v}, {1, r.v}, {1, prev.v}, {0, prev.v}, art.bankTint);
          } else {
            quad(m, r.in, r.out, prev.out, prev.in, {0, r.v}, {kVerge, r.v}, {kVerge, prev.v}, {0, prev.v});
            quad(m, r.out, r.foot, prev.foot, prev.out, {1, r.v}, {0, r.v}, {0, prev.v}, {1, prev.v}, art.bankTint);
          }
        };
        // In pieces of about kVergeChunk metres, so the view and the draw
        // distance cull them a piece at a time; far away a piece draws with
        // a ring in kVergeFarStride and no posts (its inner edge tucked
        // under the road, so the longer chords leave no gap beside it).
        float chunkFrom = pts[i].distance;
        std::vector<size_t> chunk;  // the rings this piece's quads join
        auto flush = [&] {
          if (colIdx.empty()) return;
          sl::MeshBuilder far(e.renderMeshes());
          for (size_t q = 0; q + 1 < chunk.size();) {
            const size_t next = std::min(q + kVergeFarStride, chunk.size() - 1);
            Ring a = rings[chunk[q]], b = rings[chunk[next]];
            a.in -= a.right * (side * 0.3f);
            b.in -= b.right * (side * 0.3f);
            faces(far, a, b);
            q = next;
          }
          chunk.erase(chunk.begin(), chunk.end() - 1);
          Object& o = child(e, parent, numbered(side < 0 ? "VergeLeft" : "VergeRight", run++));
          o.add<sl::MeshRenderer>(look.build(), art.verge).setCastShadows(false);
          o.get<sl::MeshRenderer>()->setFarMesh(far.build(), kVergeFarFrom);
          auto& col = o.add<sl::MeshCollider>();
          col.setMesh(std::move(colVerts), std::move(colIdx));
          col.setSurface(kGrass);
          look = sl::MeshBuilder(e.renderMeshes());
          colVerts.clear();
          colIdx.clear();
        };
        // Where a verge stops (a bridge, a gap), a face down to the ground.
        auto cap = [&](const Ring& r, bool atStart) {
          const glm::vec3 inFoot(r.in.x, groundY, r.in.z), outFoot(r.out.x, groundY, r.out.z);
          if (atStart != (side < 0)) {
            quad(look, inFoot, r.in, r.out, outFoot, {0, 0}, {0, 1}, {1, 1}, {1, 0}, art.bankTint);
          } else {
            quad(look, outFoot, r.out, r.in, inFoot, {0, 0}, {0, 1}, {1, 1}, {1, 0}, art.bankTint);
          }
        };
        if (i > 0) cap(rings.front(), true);
        size_t a = 0;
        chunk.assign(1, 0);
        while (a + 1 < rings.size()) {
          size_t b = a + 1;
          while (b + 1 < rings.size() && b + 1 - a <= kVergeMaxSpan && fits(a, b + 1)) ++b;
          const Ring& prev = rings[a];
          const Ring& r = rings[b];
          faces(look, prev, r);
          chunk.push_back(b);
          const uint32_t c = static_cast<uint32_t>(colVerts.size());
          colVerts.insert(colVerts.end(), {prev.in, prev.out, prev.foot, r.in, r.out, r.foot});
          if (side < 0) {
            colIdx.insert(colIdx.end(), {c + 4, c + 3, c + 0, c + 4, c + 0, c + 1, c + 5, c + 4, c + 1, c + 5, c + 1, c + 2});
          } else {
            colIdx.insert(colIdx.end(), {c + 3, c + 4, c + 1, c + 3, c + 1, c + 0, c + 4, c + 5, c + 2, c + 4, c + 2, c + 1});
          }
          // Marker posts along the edge show where the drop begins.
          for (size_t m = a + 1; m <= b; ++m) {
            const Ring& at = rings[m];
            if (at.v >= nextMark && glm::distance(at.in, at.out) > 2.0f) {
              nextMark = at.v + 9.0f;
              const glm::vec3 p = at.out - pts[i + m].right * (side * 0.4f);
              look.append(*markMesh, glm::translate(glm::mat4(1.0f), p + glm::vec3(0, 0.45f, 0)), art.markTint);
            }
          }
          if (r.v - chunkFrom >= kVergeChunk && b + 1 < rings.size()) {
            flush();
            chunkFrom = r.v;
          }
          a = b;
        }
        if (j + 1 < n) cap(rings.back(), false);
        flush();
      }
      i = j + 1;
    }
  }
}

bool isBridge(const CourseDesc& desc, const CoursePoint& p) {
  return p.road && p.piece >= 0 && desc.pieces[static_cast<size_t>(p.piece)].kind == CoursePiece::Kind::Bridge;
}

// Street lamps along the road, in pieces of about kLampChunk metres: the
// posts as one mesh, and where the theme lights them a pool of light on the
// road blended over it (no light of their own to compute), whose glow also
// draws the heads: two draw calls a piece.
constexpr float kLampChunk = 250.0f;
constexpr float kLampOut = 1.2f;      // post beyond the road edge
constexpr float kLampHeight = 6.5f;
constexpr float kLampReach = 2.4f;    // arm over the road
constexpr float kPoolRadius = 7.0f;

void buildLamps(sl::Engine& e, Object& parent, const CourseDesc& desc, const CoursePath& path, const CourseArt& art) {
  const float spacing = art.look->lampSpacing;
  if (spacing <= 0.0f) return;
  const bool lit = art.look->lights > 0.0f;
  const float clockAt = desc.clock ? CoursePath::kStartLine + 6.0f : -1e9f;
  sl::MeshBuilder posts(e.renderMeshes()), pools(e.renderMeshes());
  int run = 0, k = 0;
  float chunkFrom = 0.0f;
  auto flush = [&] {
    if (posts.vertexCount() == 0) return;
    Object& o = child(e, parent, numbered("Lamps", run++));
    addRenderer(o, posts.build(), art.lampPost);
    if (lit && pools.vertexCount() > 0) addRenderer(child(e, o, "Light"), pools.build(), art.lampPool, false);
    posts = sl::MeshBuilder(e.renderMeshes());
    pools = sl::MeshBuilder(e.renderMeshes());
  };
  for (float d = CoursePath::kStartLine + 14.0f; d < path.finishDistance() - 6.0f; d += spacing, ++k) {
    const CoursePoint p = path.at(d);
    const CoursePoint ahead = path.at(d + kPoolRadius), behind = path.at(std::max(0.0f, d - kPoolRadius));
    if (!hasVerge(desc, p) || !ahead.road || !behind.road) continue;
    if (p.piece >= 0 && desc.pieces[static_cast<size_t>(p.piece)].kind == CoursePiece::Kind::Ramp) continue;
    const float side = k % 2 == 0 ? 1.0f : -1.0f;
    if (side < 0 && std::abs(d - clockAt) < 8.0f) continue;  // the clock tower stands there
    if (d - chunkFrom >= kLampChunk) {
      flush();
      chunkFrom = d;
    }
    const glm::vec3 foot = path.surface(d, side * (p.halfWidth + kLampOut)) - glm::vec3(0, 0.05f, 0);
    const glm::vec3 inward = -p.right * side;
    posts.append(*art.lampPoleMesh, glm::scale(glm::translate(glm::mat4(1.0f), foot + glm::vec3(0, kLampHeight * 0.5f, 0)),
                                           {0.7f, kLampHeight, 0.7f}));
    // The arm, then the head at its end, both turned to face across the road.
    const glm::vec3 top = foot + glm::vec3(0, kLampHeight, 0);
    const float yaw = std::atan2(inward.x, inward.z);
    const glm::mat4 across = glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0));
    posts.append(*art.lampArmMesh, glm::translate(glm::mat4(1.0f), top + inward * (kLampReach * 0.5f)) * across *
                                       glm::scale(glm::mat4(1.0f), {0.12f, 0.12f, kLampReach}));
    const glm::vec3 head = top + inward * kLampReach - glm::vec3(0, 0.12f, 0);
    const glm::mat4 headAt = glm::translate(glm::mat4(1.0f), head) * across;
    if (!lit) {
      posts.append(*art.lampHeadMesh, headAt, art.lampGlass);
      continue;
    }
    pools.append(*art.lampHeadMesh, headAt);
    // The pool: a grid on the road under the head, brightest below it.
    const float centre = side * (p.halfWidth + kLampOut - kLampReach);
    constexpr int kAlong = 5, kAcross = 3;
    const uint32_t base = static_cast<uint32_t>(pools.vertexCount());
    for (int a = 0; a <= kAlong; ++a) {
      const float along = -kPoolRadius + 2.0f * kPoolRadius * static_cast<float>(a) / kAlong;
      const float hw = path.at(d + along).halfWidth;
      for (int c = 0; c <= kAcross; ++c) {
        const float off = -hw + 2.0f * hw * static_cast<float>(c) / kAcross;
        const float r = std::hypot(along, off - centre) / kPoolRadius;
        const float glow = std::max(0.0f, 1.0f - r * r);
        const glm::vec3 at = path.surface(d + along, off) + glm::vec3(0, 0.05f, 0);
        pools.addVertex({at, {0, 1, 0}, {0, 0}, {1, 1, 1, 0.55f * glow * glow}});
      }
    }
    for (int a = 0; a < kAlong; ++a) {
      for (int c = 0; c < kAcross; ++c) {
        const uint32_t i0 = base + static_cast<uint32_t>(a * (kAcross + 1) + c);
        const uint32_t i1 = i0 + 1, i2 = i0 + kAcross + 2, i3 = i0 + kAcross + 1;
        pools.addTriangle(i0, i3, i2);
        pools.addTriangle(i0, i2, i1);
      }
    }
  }
  flush();
}

// Bridges: a rail each side the car meets, and water far below.
constexpr float kRailHeight = 1.0f;
constexpr float kWaterHalfWidth = 40.0f;
constexpr float kWaterBeyond = 30.0f;  // metres of water before and after the span

void buildBridges(sl::Engine& e, Object& road, Object& env, const CourseDesc& desc, const CoursePath& path,
                  float groundY, const CourseArt& art) {
  const auto& pts = path.points();
  int nBridge = 0;
  for (size_t i = 0; i < pts.size();) {
    if (!isBridge(desc, pts[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < pts.size() && pts[j + 1].piece == pts[i].piece) ++j;
    Object& rails = child(e, road, numbered("Rails", nBridge));
    sl::MeshBuilder look(e.renderMeshes());
    for (float side : {-1.0f, 1.0f}) {
      std::vector<glm::vec3> colVerts;
      std::vector<uint32_t> colIdx;
      glm::vec3 lastTop(0.0f);
      float lastPost = -1e9f;
      const glm::vec3 up(0, 1, 0);
      auto bar = [&](const glm::vec3& from, const glm::vec3& to, float thick) {
        const float len = glm::distance(from, to);
        if (len < 1e-3f) return;
        const glm::vec3 mid = (from + to) * 0.5f;
        const glm::mat4 m = glm::inverse(glm::lookAtLH(mid, mid + (to - from) / len, up));
        look.append(*art.crateMesh, m * glm::scale(glm::mat4(1.0f), glm::vec3(0.1f, thick, len) / 1.1f));
      };
      for (size_t k = i; k <= j; ++k) {
        const Section s = section(pts[k]);
        const glm::vec3 edge = side < 0 ? s.l : s.r;
        const glm::vec3 top = edge + up * kRailHeight;
        // Its wall for the car: from under the deck up to the rail.
        const uint32_t b = static_cast<uint32_t>(colVerts.size());
        colVerts.push_back(edge - up * 0.3f);
        colVerts.push_back(top);
        if (k > i) colIdx.insert(colIdx.end(), {b - 2, b - 1, b + 1, b - 2, b + 1, b});
        // Posts every few metres, a rail and a lower bar between them.
        if (pts[k].distance - lastPost >= 4.0f || k == j) {
          if (k > i) {
            bar(lastTop, top, 0.12f);
            bar(lastTop - up * 0.5f, top - up * 0.5f, 0.08f);
          }
          look.append(*art.crateMesh, glm::translate(glm::mat4(1.0f), edge + up * (kRailHeight * 0.5f)) *
                                          glm::scale(glm::mat4(1.0f), glm::vec3(0.12f, kRailHeight, 0.12f) / 1.1f));
          lastPost = pts[k].distance;
          lastTop = top;
        }
      }
      Object& wall = child(e, rails, side < 0 ? "Left" : "Right");
      wall.add<sl::MeshCollider>().setMesh(std::move(colVerts), std::move(colIdx));
    }
    addRenderer(rails, look.build(), art.rail);
    // Water under the span and a way beyond it, so the drop reads at once.
    const float from = pts[i].distance - kWaterBeyond, to = pts[j].distance + kWaterBeyond;
    sl::MeshBuilder water(e.renderMeshes());
    CoursePoint prev = path.at(from);
    for (float d = from + 10.0f; d <= to + 1e-3f; d += 10.0f) {
      const CoursePoint p = path.at(d);
      auto at = [&](const CoursePoint& q, float off) {
        glm::vec3 v = q.position + q.right * off;
        v.y = groundY + 1.0f;
        return v;
      };
      quad(water, at(p, -kWaterHalfWidth), at(p, kWaterHalfWidth), at(prev, kWaterHalfWidth), at(prev, -kWaterHalfWidth),
           {0, d}, {1, d}, {1, prev.distance}, {0, prev.distance});
      prev = p;
    }
    addRenderer(child(e, env, numbered("Water", nBridge)), water.build(), art.water, false);
    ++nBridge;
    i = j + 1;
  }
}

// A flat strip lying on the road across its width (start line, respawn marks).
sl::MeshPtr strip(float width, float depth) {
  return sl::meshes::plane({width, depth}, {width / 2.0f, depth / 2.0f});
}

// Gantries stand high and wide: the chase camera rides about six metres
// over the road and passes under the banner, and the posts stand clear of
// the kerbs.
constexpr float kGateHeight = 8.5f;
constexpr float kGatePostOut = 1.6f;  // post centre beyond the road edge
constexpr float kGateOverJump = 15.0f;  // a car landing long still passes under

// Gantries just past a gap stand higher: a long jump lands beyond them.
float gateHeight(const CoursePath& path, float at) {
  for (float d = at - 45.0f; d <= at + 2.0f; d += 1.0f) {
    if (d >= 0.0f && !path.at(d).road) return kGateOverJump;
  }
  return kGateHeight;
}

sl::BoxCollider& solidBox(Object& o, const glm::vec3& size, const glm::vec3& center = glm::vec3(0.0f)) {
  auto& c = o.add<sl::BoxCollider>();
  c.setSize(size);
  c.setCenter(center);
  return c;
}

void gate(sl::Engine& e, Object& parent, float halfWidth, float height, sl::MaterialPtr banner, const CourseArt& art) {
  for (float side : {-1.0f, 1.0f}) {
    Object& post = child(e, parent, side < 0 ? "PostLeft" : "PostRight");
    post.setLocalPosition({side * (halfWidth + kGatePostOut), height * 0.5f, 0});
    post.setLocalScale({1.4f, height, 1.4f});
    addRenderer(post, art.postMesh, art.gate);
    solidBox(post, {0.36f, 1.0f, 0.36f});
  }
  Object& top = child(e, parent, "Banner");
  top.setLocalPosition({0, height, 0});
  const glm::vec3 size(2.0f * (halfWidth + kGatePostOut) + 0.6f, 1.2f, 0.3f);
  addRenderer(top, sl::meshes::box(size), banner);
  // Cars in a jump may fly through; the camera never does.
  solidBox(top, size).setQueryOnly(true);
}

// A shared mesh lifted (and scaled) so it can sit on its pickup's own object.
sl::MeshPtr raised(const sl::MeshPtr& mesh, float height, float scale = 1.0f) {
  sl::MeshBuilder b;
  b.append(*mesh, glm::scale(glm::translate(glm::mat4(1.0f), {0, height, 0}), glm::vec3(scale)));
  return b.build();
}

// Two arrows on a boost pad.
sl::MeshPtr padMesh(const CourseArt& art) {
  sl::MeshBuilder b;
  for (int k = 0; k < 2; ++k) {
    b.append(*art.arrowMesh, glm::translate(glm::mat4(1.0f), {0, 0.03f, -1.2f + 2.2f * static_cast<float>(k)}));
  }
  return b.build();
}

// Two posts and a banner across the road, in one mesh, with solid parts
// on `o` itself so the camera and the car meet them.
sl::MeshPtr gateMesh(Object& o, float halfWidth, float height, const glm::vec4& banner) {
  sl::MeshBuilder b;
  sl::Engine& e = o.engine();
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 at(side * (halfWidth + kGatePostOut), height * 0.5f, 0);
    b.append(*sl::meshes::cylinder(0.25f, height, 10, {0.95f, 0.95f, 0.98f, 1}), glm::translate(glm::mat4(1.0f), at));
    Object& post = child(e, o, side < 0 ? "PostLeft" : "PostRight");
    post.setLocalPosition(at);
    solidBox(post, {0.5f, height, 0.5f});
  }
  const glm::vec3 size(2.0f * (halfWidth + kGatePostOut) + 0.6f, 1.0f, 0.3f);
  b.append(*sl::meshes::box(size, banner), glm::translate(glm::mat4(1.0f), {0, height, 0}));
  Object& top = child(e, o, "Banner");
  top.setLocalPosition({0, height, 0});
  solidBox(top, size).setQueryOnly(true);
  return b.build();
}

// Places o on the road at a distance and offset, facing along the path.
void place(Object& o, const CoursePath& path, float at, float offset, bool level = false) {
  o.setLocalPosition(path.surface(at, offset));
  o.setLocalRotation(level ? path.heading(at) : path.frame(at));
}

}  // namespace

BuiltCourse CourseBuilder::build(sl::Engine& e, Object* parent, int index, const CourseDesc& desc,
                                 std::shared_ptr<const CoursePath> shared) {
  BuiltCourse out = buildStart(e, parent, index, desc, shared);
  buildContent(e, index, desc, *shared, out);
  return out;
}

BuiltCourse CourseBuilder::buildOnShow(sl::Engine& e, Object* parent, int index, const CourseDesc& desc,
                                       std::shared_ptr<const CoursePath> shared, OnBuilt onBuilt) {
  BuiltCourse out = buildStart(e, parent, index, desc, shared);
  out.root->add<CourseContent>(index, desc, std::move(shared), std::move(onBuilt));
  return out;
}

void CourseContent::awake() {
  if (built_) return;
  built_ = true;
  sl::Engine& e = engine();
  BuiltCourse out;
  out.root = &object();
  out.startPoint = object().findChild("StartPoint");
  // The course is shown already: hold its creation hooks until every
  // collider and renderer has its settings, as a hidden build would.
  e.beginBuild();
  CourseBuilder::buildContent(e, index_, desc_, *path_, out);
  e.endBuild();
  if (onBuilt_) onBuilt_(out);
}

BuiltCourse CourseBuilder::buildStart(sl::Engine& e, Object* parent, int index, const CourseDesc& desc,
                                      std::shared_ptr<const CoursePath> shared) {
  const CoursePath& path = *shared;
  const CourseTheme& look = CourseArt::lookOf(desc.theme, desc.file);
  BuiltCourse out;

  Object& root = e.create(numbered("Course", index + 1), parent);
  root.setActive(false);
  out.root = &root;
  root.add<CourseTrack>(index, shared);
  auto& env = root.add<sl::Environment>();
  env.sky = look.sky;
  env.fog = look.fog;
  env.ambient = look.ambient;
  env.spotLights = look.lights;

  Object& start = child(e, root, "StartPoint");
  place(start, path, CoursePath::kStartDistance, 0.0f, true);
  out.startPoint = &start;
  return out;
}

void CourseBuilder::buildContent(sl::Engine& e, int index, const CourseDesc& desc, const CoursePath& path,
                                 BuiltCourse& out) {
  const CourseArt& art = CourseArt::forTheme(desc.theme);
  const auto& pts = path.points();
  Object& root = *out.root;
  const float groundY = path.lowestRoad() - kGroundBelow;

  // The course's own sun (or moon), next to the start point, so the
  // renderer's search meets it at once.
  {
    Object& sun = child(e, root, "Sun");
    sun.setEuler({art.look->sunPitch, art.look->sunYaw, 0.0f});
    auto& light = sun.add<sl::Light>();
    light.setColor(art.look->sunColor);
    light.setIntensity(art.look->sunIntensity);
  }

  // Road: one object per piece, the run-off last.
  Object& road = child(e, root, "Road");
  for (size_t i = 0; i < pts.size();) {
    size_t j = i;
    while (j + 1 < pts.size() && pts[j + 1].piece == pts[i].piece) ++j;
    const int pc = pts[i].piece;
    const bool gap = !pts[i].road;
    if (!gap) {
      const size_t first = i == 0 ? 0 : i - 1;
      const bool bridge = pc >= 0 && desc.pieces[static_cast<size_t>(pc)].kind == CoursePiece::Kind::Bridge;
      const bool capStart = first == 0 || !pts[first].road;
      const bool capEnd = j + 1 >= pts.size() || !pts[j + 1].road;
      buildRoad(e, road, pc < 0 ? std::string("RunOff") : numbered("Piece", pc), path, first, j, bridge,
                capStart, capEnd, groundY, art);
    }
    i = j + 1;
  }
  buildVerges(e, road, desc, path, groundY, art);
  buildLamps(e, road, desc, path, art);
  {
    const float end = path.length();
    const CoursePoint p = path.at(end);
    Object& wall = child(e, road, "EndWall");
    place(wall, path, end, 0.0f, true);
    const glm::vec3 size(2.0f * p.halfWidth + 1.0f, 1.6f, 1.0f);
    addRenderer(wall, sl::meshes::box(size), art.wall);
    wall.add<sl::BoxCollider>().setSize(size);
    wall.setLocalPosition(wall.localPosition() + glm::vec3(0, 0.8f, 0));
  }

  // Start line and finish.
  {
    Object& line = child(e, root, "StartLine");
    place(line, path, CoursePath::kStartLine, 0.0f);
    const float hw = path.at(CoursePath::kStartLine).halfWidth;
    Object& paint = child(e, line, "Paint");
    paint.setLocalPosition({0, 0.02f, 0});
    addRenderer(paint, strip(2.0f * hw, 2.0f), art.checker, false);
    auto banner = sl::Material::make({0.2f, 0.5f, 1.0f, 1}, "stripes");
    gate(e, line, hw, kGateHeight, banner, art);
  }
  {
    Object& endPoint = child(e, root, "EndPoint");
    Object& finish = child(e, endPoint, "Finish");
    finish.setTag("Finish");
    place(finish, path, path.finishDistance(), 0.0f);
    const float hw = path.at(path.finishDistance()).halfWidth;
    addTrigger(finish, {2.0f * hw + 2.0f, 6.0f, 3.0f}, {0, 3.0f, 0});
    Object& paint = child(e, finish, "Paint");
    paint.setLocalPosition({0, 0.02f, 0});
    addRenderer(paint, strip(2.0f * hw, 3.0f), art.checker, false);
    gate(e, finish, hw, kGateHeight, art.checker, art);
  }

  // Pickups and markers.
  Object& coins = child(e, root, "Coins");
  Object& times = child(e, root, "Times");
  Object& nos = child(e, root, "Nos");
  Object& checks = child(e, root, "CheckPoints");
  Object& respawns = child(e, root, "Respawns");
  Object& boosters = child(e, root, "Boosters");
  Object& obstacles = child(e, root, "Obstacles");
  Object& spinners = child(e, root, "Spinners");
  int nCoin = 0, nTime = 0, nNos = 0, nCheck = 0, nRespawn = 0, nBoost = 0, nBox = 0, nSpin = 0;
  // One mesh per kind for the whole course, so its pickups draw as one batch.
  const sl::MeshPtr coinMesh = raised(art.coinMesh, 1.1f), coinFar = raised(art.coinFarMesh, 1.1f);
  const sl::MeshPtr timeMesh = raised(art.timeMesh, 1.2f, 1.3f), nitroMesh = raised(art.nitroMesh, 1.1f);
  constexpr float kCoinFarFrom = 45.0f;
  for (const CourseItem& it : desc.items) {
    using K = CourseItem::Kind;
    switch (it.kind) {
      case K::Coins:
        for (int k = 0; k < it.count; ++k) {
          Object& c = child(e, coins, numbered("Coin", nCoin++));
          c.setTag("Coin");
          place(c, path, it.at + it.spacing * static_cast<float>(k), it.offset, true);
          addRenderer(c, coinMesh, art.coin).setFarMesh(coinFar, kCoinFarFrom);
          addTrigger(c, {1.8f, 2.2f, 1.8f}, {0, 1.1f, 0});
        }
        break;
      case K::Time: {
        Object& t = child(e, times, numbered("Time", nTime++));
        t.setTag("Time");
        place(t, path, it.at, it.offset, true);
        addRenderer(t, timeMesh, art.timeBonus);
        addTrigger(t, {2.2f, 2.4f, 2.2f}, {0, 1.2f, 0});
        break;
      }
      case K::Nitro: {
        Object& n = child(e, nos, numbered("Nos", nNos++));
        n.setTag("NOS");
        place(n, path, it.at, it.offset, true);
        addRenderer(n, nitroMesh, art.nitro);
        addTrigger(n, {2.2f, 2.4f, 2.2f}, {0, 1.2f, 0});
        break;
      }
      case K::CheckPoint: {
        Object& c = child(e, checks, numbered("CheckPoint", nCheck++));
        c.setTag("CheckPoint");
        place(c, path, it.at, 0.0f);
        const float hw = path.at(it.at).halfWidth;
        addTrigger(c, {2.0f * hw + 2.0f, 5.0f, 2.0f}, {0, 2.5f, 0});
        addRenderer(c, gateMesh(c, hw, gateHeight(path, it.at), {1.0f, 0.75f, 0.1f, 1}), art.gate);
        break;
      }
      case K::Respawn: {
        Object& r = child(e, respawns, numbered("Respawn", nRespawn++));
        r.setTag("Respawn");
        place(r, path, it.at, 0.0f);
        const float hw = path.at(it.at).halfWidth;
        addTrigger(r, {2.0f * hw + 2.0f, 4.0f, 2.0f}, {0, 2.0f, 0});
        addRenderer(r, raised(art.arrowMesh, 0.03f), art.respawn, false);
        break;
      }
      case K::Boost: {
        Object& b = child(e, boosters, numbered("Booster", nBoost++));
        b.setTag("Booster");
        place(b, path, it.at, it.offset);
        addTrigger(b, {3.6f, 1.6f, 5.0f}, {0, 0.8f, 0});
        addRenderer(b, padMesh(art), art.boost, false);
        break;
      }
      case K::Boxes: {
        Object& s = child(e, obstacles, numbered("BoxStack", nBox++));
        s.setTag("Box");
        place(s, path, it.at, it.offset, true);
        // A pyramid: a row on the ground, fewer above, drawn as one mesh.
        sl::MeshBuilder stack(e.renderMeshes());
        int left = it.count, row = 0;
        while (left > 0) {
          const int inRow = std::min(left, std::max(1, (it.count + 1) / 2 - row));
          for (int k = 0; k < inRow; ++k) {
            const glm::vec3 at((static_cast<float>(k) - (inRow - 1) * 0.5f) * 1.15f, 0.55f + 1.1f * row, 0);
            stack.append(*art.crateMesh, glm::translate(glm::mat4(1.0f), at));
          }
          left -= inRow;
          ++row;
        }
        addRenderer(s, stack.build(), art.crate);
        const float w = 1.15f * static_cast<float>((it.count + 1) / 2) + 0.4f;
        addTrigger(s, {w, 1.1f * row + 0.4f, 1.6f}, {0, 0.55f * row + 0.2f, 0});
        break;
      }
      case K::Spinner: {
        Object& s = child(e, spinners, numbered("Spinner", nSpin++));
        s.setTag("Spinner");
        const glm::vec3 base = path.surface(it.at, it.offset);
        s.setLocalPosition(base + glm::vec3(0, 5.0f, 0));
        s.setLocalRotation(path.heading(it.at));
        // The pole turns with the star; being round, it does not show.
        sl::MeshBuilder look(e.renderMeshes());
        look.append(*art.spinnerMesh);
        const float length = base.y + 4.4f - groundY;
        look.append(*art.postMesh,
                    glm::scale(glm::translate(glm::mat4(1.0f), {0, -0.6f - length * 0.5f, 0}), {1.2f, length, 1.2f}),
                    art.gate->color());
        addRenderer(s, look.build(), art.spinner);
        break;
      }
    }
  }

  // Fail zone: one volume under everything, wide enough for any fall.
  {
    Object& fail = child(e, root, "GamOverTrigger");
    fail.setTag("GameOver");
    const glm::vec3 lo = path.boundsMin() - glm::vec3(120.0f, 0, 120.0f);
    const glm::vec3 hi = path.boundsMax() + glm::vec3(120.0f, 0, 120.0f);
    const float topY = path.lowestRoad() - kFailBelow;
    const float bottomY = groundY - 20.0f;
    fail.setLocalPosition({(lo.x + hi.x) * 0.5f, (topY + bottomY) * 0.5f, (lo.z + hi.z) * 0.5f});
    addTrigger(fail, {hi.x - lo.x, topY - bottomY, hi.z - lo.z}, glm::vec3(0.0f));
  }

  // Scenery: ground and props far enough from every part of the road.
  {
    Object& env = child(e, root, "LevelEnv");
    buildBridges(e, road, env, desc, path, groundY, art);
    const glm::vec3 lo = path.boundsMin() - glm::vec3(260.0f, 0, 260.0f);
    const glm::vec3 hi = path.boundsMax() + glm::vec3(260.0f, 0, 260.0f);
    Object& ground = child(e, env, "Ground");
    ground.setLocalPosition({(lo.x + hi.x) * 0.5f, groundY, (lo.z + hi.z) * 0.5f});
    addRenderer(ground, sl::meshes::plane({hi.x - lo.x, hi.z - lo.z}, {(hi.x - lo.x), (hi.z - lo.z)}), art.ground,
                false)
        .setBackground(true);
    // Solid, so whatever falls off the course comes to rest on it.
    ground.add<sl::BoxCollider>().setSize({hi.x - lo.x, 2.0f, hi.z - lo.z});
    ground.get<sl::BoxCollider>()->setCenter({0, -1.0f, 0});
    // Props are batched per square of ground, so the view and the draw
    // distance cull them a square at a time instead of as one course-wide mesh.
    constexpr float kCell = 60.0f;
    constexpr float kFarFrom = 140.0f;  // metres from a square's centre
    struct Cell {
      explicit Cell(bool keep) : near(keep), far(keep), windows(keep) {}
      sl::MeshBuilder near, far, windows;
    };
    const bool city = art.look->scenery == CourseTheme::Scenery::City;
    std::map<std::pair<int, int>, Cell> cells;
    Rng rng{static_cast<uint32_t>(index) * 7919u + 17u};
    size_t hint = 0;
    for (float d = 0.0f; d < path.length(); d += 9.0f) {
      const CoursePoint p = path.at(d);
      const float side = rng.next() < 0.5f ? -1.0f : 1.0f;
      // Beyond the verge and its drop: the verge is kept clear to drive on.
      const float off = side * (p.halfWidth + kVerge + rng.range(7.0f, 45.0f));
      glm::vec3 where = p.position + p.right * off;
      where.y = groundY;
      hint = path.nearest(where, hint);
      const CoursePoint& near = pts[hint];
      const glm::vec2 gap(where.x - near.position.x, where.z - near.position.z);
      const float clear = city ? 9.0f : 4.0f;  // a block is wide
      if (glm::length(gap) < near.halfWidth + kVerge + clear) continue;
      // Nothing stands in the water under a bridge.
      const bool water = isBridge(desc, near) || isBridge(desc, path.at(near.distance - kWaterBeyond)) ||
                         isBridge(desc, path.at(near.distance + kWaterBeyond));
      if (water && glm::length(gap) < kWaterHalfWidth + 4.0f) continue;
      const float turn = rng.range(0.0f, 6.2831f);
      const float scale = rng.range(0.8f, 1.4f);
      glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), where), turn, glm::vec3(0, 1, 0));
      m = glm::scale(m, glm::vec3(scale));
      Cell& cell = cells.try_emplace({static_cast<int>(std::floor(where.x / kCell)), static_cast<int>(std::floor(where.z / kCell))},
                                     e.renderMeshes())
                       .first->second;
      if (city) {
        // Blocks square to the road, of three heights.
        const size_t kind = std::min(art.blockMeshes.size() - 1, static_cast<size_t>(rng.next() * 3.0f));
        glm::mat4 b = glm::translate(glm::mat4(1.0f), where) * glm::mat4_cast(path.heading(near.distance));
        b = glm::scale(b, glm::vec3(scale));
        cell.near.append(*art.blockMeshes[kind], b);
        cell.far.append(*art.blockMeshes[kind], b);
        cell.windows.append(*art.blockWindows[kind], b);
      } else if (rng.next() < 0.72f) {
        cell.near.append(*art.treeMesh, m);
        cell.far.append(*art.treeFarMesh, m);
      } else {
        cell.near.append(*art.rockMesh, m, art.rock->color());
        cell.far.append(*art.rockFarMesh, m, art.rock->color());
      }
    }
    Object& scenery = child(e, env, "Props");
    int nCell = 0;
    for (auto& [key, cell] : cells) {
      Object& o = child(e, scenery, numbered("Cell", nCell++));
      // At LOW the far form at every distance: props stand on the ground far
      // below the course, where the verges hide most of them, and their
      // triangles were most of a LOW frame's vertex work.
      if (cell.windows.vertexCount() == 0) {
        sl::MeshRenderer& r = addRenderer(o, cell.near.build(), art.foliage);
        r.setFarMesh(cell.far.build(), kFarFrom);
        r.setLightMesh(r.farMesh());
        continue;
      }
      // Windows in a submesh of their own: lit at night, glass by day.
      sl::MeshPtr windows = cell.windows.build();
      sl::MeshBuilder near(e.renderMeshes()), far(e.renderMeshes());
      near.append(*cell.near.build());
      near.beginSubmesh();
      near.append(*windows);
      far.append(*cell.far.build());
      far.beginSubmesh();
      far.append(*windows);
      sl::MeshRenderer& r = addRenderer(o, near.build(), art.foliage);
      r.setFarMesh(far.build(), kFarFrom);
      r.setLightMesh(r.farMesh());
      r.setMaterial(1, art.windows);
    }
  }

  if (desc.clock) {
    Object& clock = child(e, root, "Clock");
    const float at = CoursePath::kStartLine + 6.0f;
    const CoursePoint p = path.at(at);
    clock.setLocalPosition(path.surface(at, -(p.halfWidth + 3.0f)) - glm::vec3(0, 0.2f, 0));
    clock.setLocalRotation(path.heading(at) * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    addRenderer(clock, art.clockMesh, art.clock);
    solidBox(clock, {2.0f, 7.5f, 2.0f}, {0, 3.75f, 0});
    // The tower stands beside the road on a column down to the ground.
    Object& base = child(e, clock, "Column");
    const float length = clock.localPosition().y - groundY;
    base.setLocalPosition({0, -length * 0.5f, 0});
    base.setLocalScale({1.2f, length, 1.2f});
    addRenderer(base, art.pillarMesh, art.pillar);
    solidBox(base, {1.8f, 1.0f, 1.8f});
    out.clock = &clock;
  }
}

}  // namespace game
