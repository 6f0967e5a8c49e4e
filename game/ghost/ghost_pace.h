#pragma once

#include <optional>
#include <span>
#include <vector>

#include "game/ghost/course_progress.h"
#include "game/ghost/ghost_shot.h"

namespace game {

class CoursePath;

// A stored run as time against distance along the course: when the ghost
// first got to each point, and when it was last there. The live gap and
// the ghost's splits come from it, so both hold for any ghost file, with
// no change to what the file keeps.
//
// Times are seconds from the run's first frame, by its time marks; a run
// being driven measures its own time the same way, so a run compared with
// a copy of itself is level all the way.
class GhostPace {
 public:
  GhostPace() = default;
  GhostPace(std::span<const GhostShot> run, const CoursePath& path) { build(run, path); }

  // Replaces the pace with `run`'s; false (and empty) when the run has
  // fewer than two frames or never moves along the course.
  bool build(std::span<const GhostShot> run, const CoursePath& path);
  // The same in slices, so a long run costs no frame much: start, then
  // advance by up to `frames` frames of the run at a time until it returns
  // true (done; empty() tells whether it failed). `run` and `path` must
  // stay as they are until then.
  void start(std::span<const GhostShot> run, const CoursePath& path);
  bool advance(size_t frames);
  bool building() const { return building_; }
  void clear();

  bool empty() const { return !ready_; }
  // The furthest the run got, metres from the start of the path.
  float reach() const { return progress_.empty() ? 0.0f : progress_.back(); }
  float duration() const { return time_.empty() ? 0.0f : time_.back(); }
  bool covers(float distance) const { return !empty() && distance <= reach(); }

  // When the run first got `distance` along (0 for a point behind where it
  // started); none past its reach.
  std::optional<float> arrival(float distance) const;
  // When it last stood at `distance` before moving on past it.
  std::optional<float> departure(float distance) const;
  // How far behind the ghost a car at `distance` at time `now` is, in
  // seconds: positive behind, negative ahead, 0 while the ghost was at that
  // same point at that same time. None past the ghost's reach.
  std::optional<float> gap(float now, float distance) const;

  // The time a run passes `distance`, between two of its positions given
  // as progress and time (the crossing is where the line between them
  // meets the distance).
  static float crossing(float distance, float fromProgress, float fromTime, float toProgress, float toTime);

 private:
  std::vector<float> progress_;  // never falls
  std::vector<float> time_;      // never falls
  bool ready_ = false;

  // While building.
  bool building_ = false;
  std::span<const GhostShot> run_;
  CourseProgress tracker_;
  size_t next_ = 0;
  float lastTime_ = 0.0f;
};

}  // namespace game
