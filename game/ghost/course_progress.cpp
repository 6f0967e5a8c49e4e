#include "game/ghost/course_progress.h"

#include <algorithm>
#include <cmath>

#include "game/courses/course_path.h"

namespace game {

void CourseProgress::reset(const CoursePath& path) {
  path_ = &path;
  hint_ = 0;
  progress_ = 0.0f;
  last_ = 0.0f;
  steady_ = 0;
  started_ = false;
}

bool CourseProgress::along(const CoursePath& path, const glm::vec3& position, size_t& hint, float& distance) {
  const auto& pts = path.points();
  if (pts.size() < 2) return false;
  // The search looks around the hint first; an answer near the edge of
  // that window (after a respawn, or with a stale hint) is searched again
  // from there, so a teleported car is found where it really is.
  size_t i = path.nearest(position, hint);
  for (int k = 0; k < 8; ++k) {
    const size_t moved = i > hint ? i - hint : hint - i;
    if (moved < 25) break;
    hint = i;
    i = path.nearest(position, hint);
  }
  hint = i;
  // Onto the segment either side of the nearest station, level: stations
  // are a metre and a half apart, too coarse for time at speed.
  auto project = [&](size_t a, float& t) {
    const glm::vec2 from(pts[a].position.x, pts[a].position.z);
    const glm::vec2 seg = glm::vec2(pts[a + 1].position.x, pts[a + 1].position.z) - from;
    const float len2 = glm::dot(seg, seg);
    t = len2 > 1e-8f ? glm::dot(glm::vec2(position.x, position.z) - from, seg) / len2 : 0.0f;
  };
  size_t a = std::min(i, pts.size() - 2);
  float t = 0.0f;
  project(a, t);
  if (t < 0.0f && a > 0) {
    --a;
    project(a, t);
  }
  t = std::clamp(t, 0.0f, 1.0f);
  const CoursePoint& p = pts[a];
  const CoursePoint& q = pts[a + 1];
  const glm::vec3 centre = glm::mix(p.position, q.position, t);
  const float halfWidth = glm::mix(p.halfWidth, q.halfWidth, t);
  const glm::vec2 side(position.x - centre.x, position.z - centre.z);
  if (glm::length(side) > halfWidth + kOffRoad || position.y < centre.y - kBelow) return false;
  distance = glm::mix(p.distance, q.distance, t);
  return true;
}

float CourseProgress::advance(const glm::vec3& position) {
  if (!path_) return progress_;
  float d = 0.0f;
  if (!along(*path_, position, hint_, d)) return progress_;
  if (!started_) {
    started_ = true;
    progress_ = last_ = d;
    return progress_;
  }
  steady_ = std::abs(d - last_) <= kStep ? steady_ + 1 : 0;
  last_ = d;
  if (d > progress_ && (d - progress_ <= kMaxLeap || steady_ >= kSteady)) progress_ = d;
  return progress_;
}

}  // namespace game
