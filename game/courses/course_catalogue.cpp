/*
 * Reads the numbered course files into a fixed table and hands valid courses to CourseBuilder.
 * Loading fills, for a given index, either a course or an error text, and the accessors and build
 * calls look both up by that index. Lookups go through course(), so a bad index and a broken file
 * both end in null. Nothing is available until load() has run, which shared() does on its first
 * call.
 */
#include "game/courses/course_catalogue.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {

std::string CourseCatalogue::fileName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "levels/level%02d.json", i + 1);
  return buf;
}

std::optional<Course> CourseCatalogue::read(const nlohmann::json& j, const std::string& file, std::string& error) {
  std::optional<CourseDesc> desc = parseCourse(j, file, error);
  if (!desc) return std::nullopt;
  // Built while desc still holds its contents, since they are moved out below.
  std::optional<CoursePath> path = CoursePath::build(*desc, error);
  if (!path) return std::nullopt;
  Course c;
  c.desc = std::move(*desc);
  c.path = std::make_shared<const CoursePath>(std::move(*path));
  return c;
}

int CourseCatalogue::load() {
  int good = 0;
  for (int i = 0; i < kCourseCount; ++i) {
    const std::string file = fileName(i);
    // Emptied first, so a repeated load keeps no course or message from the earlier one.
    courses_[i].reset();
    errors_[i].clear();
    std::optional<nlohmann::json> j = sl::Assets::loadJson(file);
    if (!j) {
      errors_[i] = file + ": missing or not valid JSON";
      continue;  // the asset reader has logged it
    }
    courses_[i] = read(*j, file, errors_[i]);
    if (courses_[i]) {
      ++good;
    } else {
      sl::log::error("Course not loaded: " + errors_[i]);
    }
  }
  return good;
}

const CourseCatalogue& CourseCatalogue::shared() {
  static const CourseCatalogue catalogue = [] {
    CourseCatalogue c;
    c.load();
    return c;
  }();
  return catalogue;
}

// The pointer refers into this catalogue and goes stale when load() runs again.
const Course* CourseCatalogue::course(int i) const {
  if (i < 0 || i >= kCourseCount || !courses_[i]) return nullptr;
  return &*courses_[i];
}

const CourseDesc* CourseCatalogue::info(int i) const {
  const Course* c = course(i);
  return c ? &c->desc : nullptr;
}

const std::string& CourseCatalogue::error(int i) const {
  static const std::string outOfRange = "no such course";
  if (i < 0 || i >= kCourseCount) return outOfRange;
  return errors_[i];
}

// An index of 30 logs "Course 31 cannot be built: no such course".
BuiltCourse CourseCatalogue::build(sl::Engine& engine, sl::Object* parent, int i) const {
  const Course* c = course(i);
  if (!c) {
    sl::log::error("Course " + std::to_string(i + 1) + " cannot be built: " + error(i));
    return {};
  }
  return CourseBuilder::build(engine, parent, i, c->desc, c->path);
}

BuiltCourse CourseCatalogue::buildOnShow(sl::Engine& engine, sl::Object* parent, int i,
                                         CourseBuilder::OnBuilt onBuilt) const {
  // When the course is missing, onBuilt is dropped without being called.
  const Course* c = course(i);
  if (!c) {
    sl::log::error("Course " + std::to_string(i + 1) + " cannot be built: " + error(i));
    return {};
  }
  return CourseBuilder::buildOnShow(engine, parent, i, c->desc, c->path, std::move(onBuilt));
}

}  // namespace game
