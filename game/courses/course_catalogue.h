#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "game/courses/course_builder.h"
#include "game/courses/course_desc.h"
#include "game/courses/course_path.h"

namespace game {

// A course read from its file and checked: the description and its path.
struct Course {
  CourseDesc desc;
  std::shared_ptr<const CoursePath> path;
};

// The thirty courses of the GamePlay scene, read from assets/levels/
// level01.json … level30.json. Entry i is level i + 1. A course whose file
// is missing or broken is logged once (file, entry and field) and refuses
// to build; the others are unaffected.
class CourseCatalogue {
 public:
  static constexpr int kCourseCount = 30;

  // Reads every course file; returns how many are good.
  int load();
  // The catalogue of the process, loaded on first use.
  static const CourseCatalogue& shared();

  // The course's catalogue values (LevelTime, NoOfCoins, Earn_speed, the
  // tier bonuses, LevelBasicEarning, mission, bestTime), or null when the
  // course is broken or i is out of range.
  const CourseDesc* info(int i) const;
  const Course* course(int i) const;
  // Why course i is not there ("" when it is).
  const std::string& error(int i) const;

  // Builds course i under parent (hidden; the level manager shows the one
  // being played). A broken course logs and builds nothing: all null.
  BuiltCourse build(sl::Engine& engine, sl::Object* parent, int i) const;
  // The same, but only the root and its StartPoint until the course is
  // first shown (see CourseBuilder::buildOnShow).
  BuiltCourse buildOnShow(sl::Engine& engine, sl::Object* parent, int i, CourseBuilder::OnBuilt onBuilt = {}) const;

  // "levels/level07.json" for i = 6.
  static std::string fileName(int i);
  // Parses and checks one course file's contents.
  static std::optional<Course> read(const nlohmann::json& j, const std::string& file, std::string& error);

 private:
  std::array<std::optional<Course>, kCourseCount> courses_;
  std::array<std::string, kCourseCount> errors_;
};

}  // namespace game
