/*
 * Turns a recorded run into two matching arrays, distance along the course and seconds since the
 * first frame, then finds times at a distance by searching them. start() opens a build and
 * advance() feeds frames through the tracker until the run is used up; build() does both in one
 * call. Queries give nothing until a build has succeeded, and they interpolate between
 * neighbouring entries through crossing().
 */
#include "game/ghost/ghost_pace.h"

#include <algorithm>
#include <cmath>

#include "game/courses/course_path.h"

namespace game {

float GhostPace::crossing(float distance, float fromProgress, float fromTime, float toProgress, float toTime) {
  const float span = toProgress - fromProgress;
  // Two entries at one distance leave no slope to divide by, so the later time stands. Otherwise
  // 10 m at 2 s and 14 m at 3 s put 11 m at 2.25 s.
  if (span <= 0.0f) return toTime;
  const float f = std::clamp((distance - fromProgress) / span, 0.0f, 1.0f);
  return fromTime + f * (toTime - fromTime);
}

void GhostPace::clear() {
  progress_.clear();
  time_.clear();
  ready_ = false;
  building_ = false;
  run_ = {};
}

bool GhostPace::build(std::span<const GhostShot> run, const CoursePath& path) {
  start(run, path);
  advance(run.size());
  return ready_;
}

void GhostPace::start(std::span<const GhostShot> run, const CoursePath& path) {
  clear();
  if (run.size() < 2) return;
  progress_.reserve(run.size());
  time_.reserve(run.size());
  run_ = run;
  tracker_.reset(path);
  next_ = 0;
  lastTime_ = 0.0f;
  building_ = true;
}

bool GhostPace::advance(size_t frames) {
  if (!building_) return true;
  const float first = run_.front().timeMark;
  // Compares what is left instead of adding first, so a huge `frames` cannot overflow the sum.
  const size_t end = run_.size() - next_ > frames ? next_ + frames : run_.size();
  for (; next_ < end; ++next_) {
    const GhostShot& shot = run_[next_];
    const float p = tracker_.advance(shot.posMark());
    // The tracker still sees a frame off the course, but it leaves no entry in either array, which
    // keeps their indices paired.
    if (!tracker_.onCourse()) continue;
    // Time marks of a file from elsewhere may step back; time only goes on.
    const float t = (shot.timeMark - first) / 1000.0f;
    lastTime_ = std::isfinite(t) ? std::max(lastTime_, t) : lastTime_;
    progress_.push_back(p);
    time_.push_back(lastTime_);
  }
  if (next_ < run_.size()) return false;
  building_ = false;
  run_ = {};
  ready_ = progress_.size() >= 2 && progress_.back() > progress_.front();
  if (!ready_) clear();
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

// With entries 0, 5, 5, 10 m at 0, 1, 3, 4 s the ghost holds 5 m from 1 s to 3 s: `now` 0.5 gives
// -0.5, 2 gives 0 and 4 gives 1.
std::optional<float> GhostPace::gap(float now, float distance) const {
  const std::optional<float> first = arrival(distance);
  const std::optional<float> last = departure(distance);
  if (!first || !last) return std::nullopt;
  if (now < *first) return now - *first;
  if (now > *last) return now - *last;
  return 0.0f;
}

}  // namespace game
