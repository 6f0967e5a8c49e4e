#include "game/ghost/ghost_pace.h"

#include <algorithm>
#include <cmath>

#include "game/courses/course_path.h"
#include "game/ghost/course_progress.h"

namespace game {

float GhostPace::crossing(float distance, float fromProgress, float fromTime, float toProgress, float toTime) {
  const float span = toProgress - fromProgress;
  if (span <= 0.0f) return toTime;
  const float f = std::clamp((distance - fromProgress) / span, 0.0f, 1.0f);
  return fromTime + f * (toTime - fromTime);
}

void GhostPace::clear() {
  progress_.clear();
  time_.clear();
}

bool GhostPace::build(std::span<const GhostShot> run, const CoursePath& path) {
  clear();
  if (run.size() < 2) return false;
  progress_.reserve(run.size());
  time_.reserve(run.size());
  CourseProgress tracker(path);
  const float start = run.front().timeMark;
  float last = 0.0f;
  for (const GhostShot& shot : run) {
    const float p = tracker.advance(shot.posMark());
    if (!tracker.onCourse()) continue;
    // Time marks of a file from elsewhere may step back; time only goes on.
    const float t = (shot.timeMark - start) / 1000.0f;
    last = std::isfinite(t) ? std::max(last, t) : last;
    progress_.push_back(p);
    time_.push_back(last);
  }
  if (progress_.size() < 2 || progress_.back() <= progress_.front()) {
    clear();
    return false;
  }
  return true;
}

std::optional<float> GhostPace::arrival(float distance) const {
  if (!covers(distance)) return std::nullopt;
  const auto it = std::lower_bound(progress_.begin(), progress_.end(), distance);
  const size_t i = static_cast<size_t>(it - progress_.begin());
  if (i == 0) return time_.front();
  return crossing(distance, progress_[i - 1], time_[i - 1], progress_[i], time_[i]);
}

std::optional<float> GhostPace::departure(float distance) const {
  if (!covers(distance)) return std::nullopt;
  const auto it = std::upper_bound(progress_.begin(), progress_.end(), distance);
  const size_t j = static_cast<size_t>(it - progress_.begin());
  if (j == 0) return time_.front();
  if (j == progress_.size()) return time_.back();
  return crossing(distance, progress_[j - 1], time_[j - 1], progress_[j], time_[j]);
}

std::optional<float> GhostPace::gap(float now, float distance) const {
  const std::optional<float> first = arrival(distance);
  const std::optional<float> last = departure(distance);
  if (!first || !last) return std::nullopt;
  if (now < *first) return now - *first;
  if (now > *last) return now - *last;
  return 0.0f;
}

}  // namespace game
