#pragma once

#include <cstddef>

#include <glm/glm.hpp>

namespace game {

class CoursePath;

// How far along a course a car has got, from its positions one after
// another. The figure only grows: rolling back, a respawn behind, a fall or
// a reset leave it where it was, and the car is credited again only once it
// drives past that point. Cutting a corner counts as the distance it cuts
// to; a leap no car could make between two positions (a fall onto a later
// stretch of the course) counts only once the car has driven on from there
// for a while.
class CourseProgress {
 public:
  // Further from the centre line than this (sideways, past the road's edge)
  // or this far below it, the car is off the course and makes no progress.
  static constexpr float kOffRoad = 20.0f;
  static constexpr float kBelow = 12.0f;
  // The furthest forward one position may be from the last one counted.
  static constexpr float kMaxLeap = 60.0f;
  // Positions in a row, each within kStep of the last, that make a leap count.
  static constexpr int kSteady = 30;
  static constexpr float kStep = 10.0f;

  CourseProgress() = default;
  explicit CourseProgress(const CoursePath& path) { reset(path); }

  void reset(const CoursePath& path);
  // Takes the next position; returns the progress in metres from the start
  // of the path (0 until the car is first seen on the course).
  float advance(const glm::vec3& position);
  float progress() const { return progress_; }
  bool onCourse() const { return started_; }

  // The distance along the path of the road point nearest to `position`,
  // searched around station `hint` (which it moves); false when the
  // position is off the course.
  static bool along(const CoursePath& path, const glm::vec3& position, size_t& hint, float& distance);

 private:
  const CoursePath* path_ = nullptr;
  size_t hint_ = 0;
  float progress_ = 0.0f;
  float last_ = 0.0f;  // the last position's own distance
  int steady_ = 0;
  bool started_ = false;
};

}  // namespace game
