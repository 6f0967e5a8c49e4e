/*
 * Keeps the enabled course tracks in one process-wide list, in order of enabling, and reports its
 * front entry as the one shown.
 */
#include "game/courses/course_track.h"

#include <algorithm>

namespace game {
namespace {

std::vector<CourseTrack*>& liveTracks() {
  static std::vector<CourseTrack*> live;
  return live;
}

}  // namespace

CourseTrack::~CourseTrack() { unlist(); }

CourseTrack* CourseTrack::shown() { return liveTracks().empty() ? nullptr : liveTracks().front(); }

void CourseTrack::onEnable() {
  // Removed first, so enabling twice leaves one entry, at the back.
  unlist();
  liveTracks().push_back(this);
}

void CourseTrack::onDisable() { unlist(); }

void CourseTrack::unlist() {
  auto& live = liveTracks();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

}  // namespace game
