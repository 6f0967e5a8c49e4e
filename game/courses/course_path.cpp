#include "game/courses/course_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game {
namespace {

constexpr float kStep = 1.5f;
constexpr float kGravity = 9.81f;
constexpr float kTopSpeed = 45.0f;     // above any vehicle's top speed: straights are flat out
constexpr float kBridgeSpeed = 34.0f;
constexpr float kGrip = 0.85f;         // sideways grip the curve speeds assume
constexpr float kBrake = 6.0f;         // deceleration the speed profile plans with
constexpr float kWidthBlend = 10.0f;   // metres over which the road changes width
constexpr float kPi = 3.14159265f;

float radians(float deg) { return deg * kPi / 180.0f; }

float smooth01(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

struct Cursor {
  glm::vec2 xz{0.0f};  // x, z
  float heading = 0.0f;  // radians, 0 = +z, positive turns right
  float base = 0.0f;     // height the road returns to after hills and ramps
  float y = 0.0f;
  float distance = 0.0f;
  float width = 10.0f;
};

float curveSpeed(float radius, float bank) {
  const float t = std::tan(std::abs(bank));
  const float v2 = kGravity * radius * (kGrip + t) / std::max(0.2f, 1.0f - kGrip * t);
  return std::min(kTopSpeed, 0.92f * std::sqrt(v2));
}

// The fastest a car crosses a crest of this curvature without lifting off.
float crestSpeed(float curvature) {
  if (curvature <= 1e-4f) return kTopSpeed;
  return std::min(kTopSpeed, 0.9f * std::sqrt(kGravity / curvature));
}

}  // namespace

float jumpSpeed(float rampLength, float rampHeight, float gap, float drop) {
  const float slope = 2.0f * rampHeight / rampLength;  // y = h (s/L)^2 at the lip
  const float c2 = 1.0f / (1.0f + slope * slope);      // cos^2 of the lip angle
  const float reach = gap + 6.0f;                      // land well onto the road
  const float rise = rampHeight + drop + reach * slope;
  const float v2 = kGravity * reach * reach / (2.0f * c2 * std::max(0.5f, rise));
  return std::max(12.0f, 1.08f * std::sqrt(v2));
}

std::optional<CoursePath> CoursePath::build(const CourseDesc& desc, std::string& error) {
  CoursePath path;
  auto& pts = path.points_;
  Cursor cur;
  cur.width = desc.width;
  float prevWidth = desc.width;

  auto emit = [&](int piece, float width, float bank, float grade, float speed, bool road) {
    CoursePoint p;
    p.position = glm::vec3(cur.xz.x, cur.y, cur.xz.y);
    p.forward = glm::vec3(std::sin(cur.heading), 0.0f, std::cos(cur.heading));
    p.right = glm::vec3(std::cos(cur.heading), 0.0f, -std::sin(cur.heading));
    p.distance = cur.distance;
    p.grade = grade;
    p.bank = bank;
    p.halfWidth = width * 0.5f;
    p.speed = speed;
    p.road = road;
    p.piece = piece;
    pts.push_back(p);
  };

  float lipHeight = 0.0f;
  float pendingJump = 0.0f;
  for (size_t i = 0; i < desc.pieces.size(); ++i) {
    const CoursePiece& pc = desc.pieces[i];
    using K = CoursePiece::Kind;
    const bool arc = pc.kind == K::Curve || pc.kind == K::Bank;
    const float len = arc ? pc.radius * radians(pc.angle) : pc.length;
    const float width = pc.width > 0.0f ? pc.width : desc.width;
    const float sign = pc.right ? 1.0f : -1.0f;
    const int n = std::max(1, static_cast<int>(std::ceil(len / kStep)));
    const glm::vec2 start = cur.xz;
    const float heading0 = cur.heading;
    const float base0 = cur.base;
    const float d0 = cur.distance;
    if (pts.empty()) emit(0, width, 0.0f, 0.0f, kTopSpeed, true);
    for (int k = 1; k <= n; ++k) {
      const float s = len * static_cast<float>(k) / static_cast<float>(n);
      const float u = s / len;
      float y = base0, grade = 0.0f, bank = 0.0f, speed = kTopSpeed, curvature = 0.0f;
      bool road = true;
      if (arc) {
        cur.heading = heading0 + sign * s / pc.radius;
        cur.xz = start + sign * pc.radius *
                             glm::vec2(std::cos(heading0) - std::cos(cur.heading),
                                       std::sin(cur.heading) - std::sin(heading0));
        if (pc.kind == K::Bank) {
          const float ease = std::min(15.0f, len / 3.0f);
          const float f = std::min(smooth01(s / ease), smooth01((len - s) / ease));
          bank = -sign * radians(pc.bank) * f;  // lean into the turn
        }
        speed = curveSpeed(pc.radius, pc.kind == K::Bank ? radians(pc.bank) : 0.0f);
      } else {
        cur.xz = start + s * glm::vec2(std::sin(heading0), std::cos(heading0));
        switch (pc.kind) {
          case K::Slope:
            y = base0 + pc.height * 0.5f * (1.0f - std::cos(kPi * u));
            grade = pc.height * 0.5f * kPi / len * std::sin(kPi * u);
            curvature = -pc.height * 0.5f * (kPi / len) * (kPi / len) * std::cos(kPi * u);
            break;
          case K::Hill:
            y = base0 + pc.height * 0.5f * (1.0f - std::cos(2.0f * kPi * u));
            grade = pc.height * kPi / len * std::sin(2.0f * kPi * u);
            curvature = -pc.height * 2.0f * (kPi / len) * (kPi / len) * std::cos(2.0f * kPi * u);
            break;
          case K::Ramp:
            y = base0 + pc.height * u * u;
            grade = 2.0f * pc.height * u / len;
            break;
          case K::Gap:
            y = lipHeight + (base0 - pc.drop - lipHeight) * u;
            grade = (base0 - pc.drop - lipHeight) / len;
            road = false;
            break;
          case K::Bridge: speed = kBridgeSpeed; break;
          default: break;
        }
        // A crest (curvature < 0 here means the road bends down) throws the car.
        if (curvature < 0.0f) speed = std::min(speed, crestSpeed(-curvature));
      }
      if (pc.kind == K::Ramp || pc.kind == K::Gap) speed = pendingJump;
      cur.y = y;
      cur.distance = d0 + s;
      float w = width;
      if (pc.kind != K::Gap && s < kWidthBlend) w = prevWidth + (width - prevWidth) * smooth01(s / kWidthBlend);
      emit(static_cast<int>(i), w, bank, grade, speed, road);
    }
    if (pc.kind == K::Ramp) {
      lipHeight = base0 + pc.height;
      const CoursePiece& gap = desc.pieces[i + 1];  // checked by the parser
      pendingJump = jumpSpeed(pc.length, pc.height, gap.length, gap.drop);
      // The ramp itself is driven at the jump speed too.
      for (auto it = pts.rbegin(); it != pts.rend() && it->piece == static_cast<int>(i); ++it) it->speed = pendingJump;
    }
    if (pc.kind == K::Slope) cur.base = base0 + pc.height;
    if (pc.kind == K::Gap) cur.base = base0 - pc.drop;
    cur.y = cur.base;
    if (pc.kind != K::Gap) prevWidth = width;
  }
  path.finish_ = cur.distance;

  // Run-off past the finish: level and straight.
  {
    const glm::vec2 start = cur.xz;
    const float d0 = cur.distance;
    const int n = static_cast<int>(std::ceil(kRunOff / kStep));
    for (int k = 1; k <= n; ++k) {
      const float s = kRunOff * static_cast<float>(k) / static_cast<float>(n);
      cur.xz = start + s * glm::vec2(std::sin(cur.heading), std::cos(cur.heading));
      cur.distance = d0 + s;
      emit(-1, std::max(prevWidth, desc.width), 0.0f, 0.0f, kTopSpeed, true);
    }
  }

  // Speeds: the ramp's speed is also the most allowed on the run-up, so a
  // car does not overshoot the landing; then plan the braking backwards.
  for (size_t i = 1; i < pts.size(); ++i) {
    if (pts[i].piece >= 0 && desc.pieces[static_cast<size_t>(pts[i].piece)].kind == CoursePiece::Kind::Ramp) {
      const float v = pts[i].speed;
      for (size_t j = i; j-- > 0 && pts[i].distance - pts[j].distance < 40.0f;) pts[j].speed = std::min(pts[j].speed, v * 1.15f);
    }
  }
  for (size_t i = pts.size() - 1; i-- > 0;) {
    const float ds = pts[i + 1].distance - pts[i].distance;
    pts[i].speed = std::min(pts[i].speed, std::sqrt(pts[i + 1].speed * pts[i + 1].speed + 2.0f * kBrake * ds));
  }
  for (CoursePoint& p : pts) {
    if (p.distance > path.finish_) p.speed = 0.0f;
  }

  // Items must sit on the road.
  for (size_t i = 0; i < desc.items.size(); ++i) {
    const CourseItem& it = desc.items[i];
    const std::string where = desc.file + ": items[" + std::to_string(i) + "]";
    const int count = it.kind == CourseItem::Kind::Coins ? it.count : 1;
    const float span = it.kind == CourseItem::Kind::Coins ? it.spacing * static_cast<float>(count - 1) : 0.0f;
    if (it.at + span > path.finish_) {
      error = where + ": field \"at\" places it past the finish (" + std::to_string(static_cast<int>(path.finish_)) + " m)";
      return std::nullopt;
    }
    if (it.kind == CourseItem::Kind::Spinner) continue;
    for (int k = 0; k < count; ++k) {
      const CoursePoint p = path.at(it.at + it.spacing * static_cast<float>(k));
      if (!p.road) {
        error = where + ": field \"at\" places it over a gap";
        return std::nullopt;
      }
      if (std::abs(it.offset) > p.halfWidth - 0.5f) {
        error = where + ": field \"offset\" places it off the road";
        return std::nullopt;
      }
    }
  }

  // The road must not run into itself (a level crossing or an overlap).
  // Points go into a grid of cells as wide as the widest reach, so each is
  // compared with its neighbours only: linear in the course's length.
  {
    float reach = 2.0f;
    for (size_t i = 0; i < pts.size(); i += 3) reach = std::max(reach, 2.0f * pts[i].halfWidth + 2.0f);
    // The grid over the road's extent, its cells' points in one array
    // (each cell's in point order): no hash map nodes or per-cell vectors to
    // allocate. Cells wider than the reach still hold every neighbour, so a
    // course too wide for the array just gets fewer, bigger cells.
    long long x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    float cell = reach;
    auto cellOf = [&cell](const CoursePoint& p) {
      return std::pair<long long, long long>(static_cast<long long>(std::floor(p.position.x / cell)),
                                             static_cast<long long>(std::floor(p.position.z / cell)));
    };
    constexpr long long kMaxCells = 1 << 20;
    for (;;) {
      bool any = false;
      for (size_t i = 0; i < pts.size(); i += 3) {
        if (!pts[i].road) continue;
        const auto [cx, cz] = cellOf(pts[i]);
        if (!any) x0 = x1 = cx, z0 = z1 = cz;
        any = true;
        x0 = std::min(x0, cx), x1 = std::max(x1, cx), z0 = std::min(z0, cz), z1 = std::max(z1, cz);
      }
      if ((x1 - x0 + 1) * (z1 - z0 + 1) <= kMaxCells) break;
      cell *= 2.0f;
    }
    const long long nx = x1 - x0 + 1, nz = z1 - z0 + 1;
    auto slot = [&](long long cx, long long cz) { return static_cast<size_t>((cz - z0) * nx + (cx - x0)); };
    std::vector<uint32_t> start(static_cast<size_t>(nx * nz) + 1, 0);
    for (size_t i = 0; i < pts.size(); i += 3) {
      if (pts[i].road) ++start[slot(cellOf(pts[i]).first, cellOf(pts[i]).second) + 1];
    }
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<uint32_t> inCell(start.back());
    {
      std::vector<uint32_t> fill(start.begin(), start.end() - 1);
      for (size_t i = 0; i < pts.size(); i += 3) {
        if (pts[i].road) inCell[fill[slot(cellOf(pts[i]).first, cellOf(pts[i]).second)]++] = static_cast<uint32_t>(i);
      }
    }
    for (size_t i = 0; i < pts.size(); i += 3) {
      const CoursePoint& a = pts[i];
      if (!a.road) continue;
      const auto [cx, cz] = cellOf(a);
      size_t first = pts.size();  // the first point after i it runs into, as a plain scan finds it
      for (long long dx = -1; dx <= 1; ++dx) {
        for (long long dz = -1; dz <= 1; ++dz) {
          if (cx + dx < x0 || cx + dx > x1 || cz + dz < z0 || cz + dz > z1) continue;
          const size_t c = slot(cx + dx, cz + dz);
          // A cell lists its points in order, so by distance along the road:
          // the road's own stretch around a (the most of them) is skipped at
          // once, and the first hit is the cell's earliest.
          const auto end = inCell.begin() + start[c + 1];
          auto from = std::partition_point(inCell.begin() + start[c], end,
                                           [&](uint32_t j) { return pts[j].distance - a.distance < 60.0f; });
          for (auto k = from; k != end && *k < first; ++k) {
            const size_t j = *k;
            const CoursePoint& b = pts[j];
            if (j <= i) continue;
            const glm::vec2 d(a.position.x - b.position.x, a.position.z - b.position.z);
            if (glm::length(d) < a.halfWidth + b.halfWidth + 2.0f && std::abs(a.position.y - b.position.y) < 8.0f) {
              first = j;
              break;
            }
          }
        }
      }
      if (first < pts.size()) {
        const CoursePoint& b = pts[first];
        error = desc.file + ": pieces[" + std::to_string(std::max(a.piece, b.piece)) + "]: the road at " +
                std::to_string(static_cast<int>(b.distance)) + " m runs into the road at " +
                std::to_string(static_cast<int>(a.distance)) + " m";
        return std::nullopt;
      }
    }
  }

  // The driving line: over coins and boost pads, centred on ramps and bridges.
  std::vector<float> want(pts.size(), 0.0f);
  for (const CourseItem& it : desc.items) {
    if (it.kind != CourseItem::Kind::Coins && it.kind != CourseItem::Kind::Boost) continue;
    const float span = it.kind == CourseItem::Kind::Coins ? it.spacing * static_cast<float>(it.count - 1) : 4.0f;
    // Points run in order of distance: find the first, walk the span.
    auto first = std::lower_bound(pts.begin(), pts.end(), it.at - 6.0f,
                                  [](const CoursePoint& p, float d) { return p.distance < d; });
    for (auto p = first; p != pts.end() && p->distance <= it.at + span + 3.0f; ++p) {
      want[static_cast<size_t>(p - pts.begin())] = it.offset;
    }
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    const int pc = pts[i].piece;
    if (pc < 0) continue;
    const auto kind = desc.pieces[static_cast<size_t>(pc)].kind;
    if (kind == CoursePiece::Kind::Ramp || kind == CoursePiece::Kind::Gap || kind == CoursePiece::Kind::Bridge) {
      for (size_t j = i; j-- > 0 && pts[i].distance - pts[j].distance < 20.0f;) want[j] = 0.0f;
      want[i] = 0.0f;
    }
  }
  const int half = static_cast<int>(12.0f / kStep);
  for (size_t i = 0; i < pts.size(); ++i) {
    float sum = 0.0f;
    int n = 0;
    for (int k = -half; k <= half; ++k) {
      const long j = static_cast<long>(i) + k;
      if (j < 0 || j >= static_cast<long>(pts.size())) continue;
      sum += want[static_cast<size_t>(j)];
      ++n;
    }
    pts[i].line = std::clamp(sum / static_cast<float>(n), -(pts[i].halfWidth - 1.8f), pts[i].halfWidth - 1.8f);
  }

  path.lowest_ = pts.front().position.y;
  path.boundsMin_ = path.boundsMax_ = pts.front().position;
  for (const CoursePoint& p : pts) {
    if (p.road) path.lowest_ = std::min(path.lowest_, p.position.y);
    path.boundsMin_ = glm::min(path.boundsMin_, p.position - glm::vec3(p.halfWidth));
    path.boundsMax_ = glm::max(path.boundsMax_, p.position + glm::vec3(p.halfWidth));
  }
  for (auto* axis : {&path.xs_, &path.ys_, &path.zs_}) axis->reserve(pts.size());
  for (const CoursePoint& p : pts) {
    path.xs_.push_back(p.position.x);
    path.ys_.push_back(p.position.y);
    path.zs_.push_back(p.position.z);
  }
  return path;
}

CoursePoint CoursePath::at(float distance) const {
  if (distance <= points_.front().distance) return points_.front();
  if (distance >= points_.back().distance) return points_.back();
  auto it = std::lower_bound(points_.begin(), points_.end(), distance,
                             [](const CoursePoint& p, float d) { return p.distance < d; });
  const CoursePoint& b = *it;
  const CoursePoint& a = *(it - 1);
  const float t = (distance - a.distance) / std::max(1e-6f, b.distance - a.distance);
  CoursePoint p = a;
  p.position = glm::mix(a.position, b.position, t);
  p.forward = glm::normalize(glm::mix(a.forward, b.forward, t));
  p.right = glm::vec3(p.forward.z, 0.0f, -p.forward.x);
  p.distance = distance;
  p.grade = glm::mix(a.grade, b.grade, t);
  p.bank = glm::mix(a.bank, b.bank, t);
  p.halfWidth = glm::mix(a.halfWidth, b.halfWidth, t);
  p.speed = glm::mix(a.speed, b.speed, t);
  p.line = glm::mix(a.line, b.line, t);
  p.road = a.road && b.road;
  return p;
}

glm::vec3 CoursePath::surface(float distance, float offset) const {
  const CoursePoint p = at(distance);
  return p.position + offset * (p.right * std::cos(p.bank) + glm::vec3(0, 1, 0) * std::sin(p.bank));
}

glm::quat CoursePath::heading(float distance) const {
  const CoursePoint p = at(distance);
  return glm::angleAxis(std::atan2(p.forward.x, p.forward.z), glm::vec3(0, 1, 0));
}

glm::quat CoursePath::frame(float distance) const {
  const CoursePoint p = at(distance);
  const glm::quat yaw = glm::angleAxis(std::atan2(p.forward.x, p.forward.z), glm::vec3(0, 1, 0));
  // Pitch about the right axis: a rising road turns +z upwards (negative x rotation).
  const glm::quat pitch = glm::angleAxis(-std::atan(p.grade), glm::vec3(1, 0, 0));
  // Roll about forward: positive bank lifts the right edge.
  const glm::quat roll = glm::angleAxis(p.bank, glm::vec3(0, 0, 1));
  return yaw * pitch * roll;
}

// The distances of a block at once, then the first strictly nearer one in
// order: the very answer of comparing them one by one.
void CoursePath::nearestIn(const glm::vec3& p, size_t from, size_t to, size_t& best, float& bestD) const {
  constexpr size_t kBlock = 32;
  float d2[kBlock];
  for (size_t b = from; b < to; b += kBlock) {
    const size_t n = std::min(kBlock, to - b);
    const float* xs = xs_.data() + b;
    const float* ys = ys_.data() + b;
    const float* zs = zs_.data() + b;
    for (size_t j = 0; j < n; ++j) {
      const float dx = xs[j] - p.x, dy = ys[j] - p.y, dz = zs[j] - p.z;
      d2[j] = dx * dx + dz * dz + 4.0f * dy * dy;  // height counts more: crossings
    }
    for (size_t j = 0; j < n; ++j) {
      if (d2[j] < bestD) {
        bestD = d2[j];
        best = b + j;
      }
    }
  }
}

size_t CoursePath::nearest(const glm::vec3& p, size_t hint) const {
  hint = std::min(hint, points_.size() - 1);
  const size_t lo = hint > 30 ? hint - 30 : 0;
  const size_t hi = std::min(points_.size(), hint + 60);
  const float dx = xs_[hint] - p.x, dy = ys_[hint] - p.y, dz = zs_[hint] - p.z;
  size_t best = hint;
  float bestD = dx * dx + dz * dz + 4.0f * dy * dy;
  nearestIn(p, lo, hi, best, bestD);
  if (bestD < 400.0f) return best;
  nearestIn(p, 0, points_.size(), best, bestD);
  return best;
}

}  // namespace game
