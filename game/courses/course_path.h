#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/courses/course_desc.h"

namespace game {

// One station of the centre line, about every metre and a half.
struct CoursePoint {
  glm::vec3 position{0.0f};  // centre of the road surface (over a gap: the straight line lip to landing)
  glm::vec3 forward{0.0f, 0.0f, 1.0f};  // along the path, level
  glm::vec3 right{1.0f, 0.0f, 0.0f};    // level
  float distance = 0.0f;   // metres from the start of the path
  float grade = 0.0f;      // rise per metre along the path
  float bank = 0.0f;       // radians; positive raises the right edge
  float halfWidth = 5.0f;
  float speed = 0.0f;      // target speed, metres per second (0 after the finish)
  float line = 0.0f;       // the driving line: metres right of the centre (coins, boost pads)
  bool road = true;        // false over a gap
  int piece = -1;          // index into the course's pieces; -1 for the run-off
};

// The centre line of a course with everything derived from it: heights,
// banking, widths, target speeds and the driving line. Built once per
// course file; the builder makes geometry from it and the autopilot
// follows it.
class CoursePath {
 public:
  // Road past the finish, long enough to stop from full speed.
  static constexpr float kRunOff = 160.0f;
  // Where the vehicle waits and where the start line is, from the path start.
  static constexpr float kStartDistance = 8.0f;
  static constexpr float kStartLine = 12.0f;

  // Checks that every item sits on the road; `error` names file and entry.
  static std::optional<CoursePath> build(const CourseDesc& desc, std::string& error);

  const std::vector<CoursePoint>& points() const { return points_; }
  float length() const { return points_.back().distance; }
  float finishDistance() const { return finish_; }
  float lowestRoad() const { return lowest_; }
  glm::vec3 boundsMin() const { return boundsMin_; }
  glm::vec3 boundsMax() const { return boundsMax_; }

  // Interpolated station at a distance (clamped to the path).
  CoursePoint at(float distance) const;
  // The road surface `offset` metres right of the centre, banking included.
  glm::vec3 surface(float distance, float offset) const;
  // Facing along the path, level (yaw only).
  glm::quat heading(float distance) const;
  // Facing along the path, pitched with the slope and rolled with the bank.
  glm::quat frame(float distance) const;
  // The station nearest to p, searched around `hint` first.
  size_t nearest(const glm::vec3& p, size_t hint) const;

 private:
  std::vector<CoursePoint> points_;
  // The points' positions alone, a row per axis: what nearest() scans,
  // several times a frame, in blocks the compiler vectorises.
  std::vector<float> xs_, ys_, zs_;
  void nearestIn(const glm::vec3& p, size_t from, size_t to, size_t& best, float& bestD) const;
  float finish_ = 0.0f;
  float lowest_ = 0.0f;
  glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
};

// The speed a car needs at a ramp's lip to clear the gap after it.
float jumpSpeed(float rampLength, float rampHeight, float gap, float drop);

}  // namespace game
