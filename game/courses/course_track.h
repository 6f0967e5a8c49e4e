#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "game/courses/course_path.h"

namespace game {

// Sits on a course root and keeps the course's centre line, so that the
// autopilot (or anything else) can find the course being shown.
class CourseTrack : public sl::Component {
 public:
  CourseTrack(int index, std::shared_ptr<const CoursePath> path) : index_(index), path_(std::move(path)) {}
  ~CourseTrack() override;

  // Catalogue index: level number minus one.
  int index() const { return index_; }
  const CoursePath& path() const { return *path_; }
  const std::shared_ptr<const CoursePath>& sharedPath() const { return path_; }

  // The course shown now (the first live one), or null.
  static CourseTrack* shown();

  void onEnable() override;
  void onDisable() override;

 private:
  void unlist();

  int index_;
  std::shared_ptr<const CoursePath> path_;
};

}  // namespace game
