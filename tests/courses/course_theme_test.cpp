/*
 * Checks the themes that give courses their look, and the scenery and verges built with them.
 * Theme fields are read one by one from small JSON fragments, where a bad value must leave the
 * default and a log line. The geometry tests put a short made-up course through the reader and
 * then the builder, and inspect the objects and collider meshes that result. Those courses stay
 * hidden and no frame is run, so only what the builder made is examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "courses/course_driving.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "game/courses/course_builder.h"
#include "game/courses/course_theme.h"

namespace {

using game::CourseCatalogue;
using game::CourseTheme;
using nlohmann::json;

// A test course of level 99 in `theme` with the given pieces and no items.
json testCourse(const char* theme, int width, json pieces) {
  // The coin count is 0 to agree with the empty item list, since the reader refuses a course whose
  // two numbers differ. Theme, width and pieces are filled in below.
  json j = json::parse(R"({
    "LevelNo": "Level 99", "LevelTime": 60, "NoOfCoins": 0, "Earn_speed": [300, 200, 100],
    "Level1stRunEarning": 500, "Level2StarEarning": 300, "Level1StarEarning": 100, "LevelBasicEarning": 50,
    "mission": "Test", "bestTime": 30, "clock": false, "items": []
  })");
  j["theme"] = theme;
  j["width"] = width;
  j["pieces"] = std::move(pieces);
  return j;
}

TEST(CourseTheme, EveryThemeTheCoursesNameIsInTheThemeFile) {
  const CourseCatalogue& cat = CourseCatalogue::shared();
  for (int i = 0; i < CourseCatalogue::kCourseCount; ++i) {
    ASSERT_NE(cat.info(i), nullptr) << cat.error(i);
    // A new capture for each course, so a line logged for one is not blamed on the next.
    sl::LogCapture log;
    const CourseTheme& t = CourseTheme::named(cat.info(i)->theme, cat.info(i)->file);
    EXPECT_EQ(t.name, cat.info(i)->theme);
    // The text after << is evaluated only when the check fails, that is when there is at least one
    // line, so front() is not called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
  }
  // Night looks like night: a moon and stars, no sun, lamps and headlights.
  const CourseTheme& night = CourseTheme::named("night");
  EXPECT_TRUE(night.sky.moonDisc);
  EXPECT_GT(night.sky.stars, 0.0f);
  EXPECT_GT(night.lampSpacing, 0.0f);
  EXPECT_GT(night.lights, 0.0f);
  EXPECT_EQ(CourseTheme::named("meadow").lights, 0.0f) << "day courses pay nothing for headlights";
}

// A course naming a theme the file lacks still builds, in the first theme's
// look, with a line naming the course and the theme.
TEST(CourseTheme, UnknownThemeIsDrawnInTheFirstWithALogLine) {
  std::string error;
  // Reading accepts the unknown name; the fallback and its log line belong to the build, which is
  // why the capture starts after the read.
  json j = testCourse("lava", 10, json::parse(R"([{"piece": "straight", "length": 80}])"));
  auto course = CourseCatalogue::read(j, "levels/level99.json", error);
  ASSERT_TRUE(course) << error;
  sl::LogCapture log;
  auto e = coursetest::physicsEngine();
  // 98 is the index from zero of level 99.
  game::BuiltCourse b = game::CourseBuilder::build(*e, nullptr, 98, course->desc, course->path);
  ASSERT_NE(b.root, nullptr);
  EXPECT_TRUE(log.contains("levels/level99.json: theme \"lava\" is not in themes.json")) << "no line";
  // The test relies on meadow being the first entry of the theme file.
  const CourseTheme& first = CourseTheme::named("meadow");
  const auto* env = b.root->get<sl::Environment>();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->fog.color, first.fog.color);
  EXPECT_EQ(env->sky.skyline, first.sky.skyline);
  const sl::Light* sun = b.root->getInChildren<sl::Light>(true);
  ASSERT_NE(sun, nullptr) << "the course brings its own sun";
  EXPECT_EQ(sun->intensity(), first.sunIntensity);
}

// One row of the table: a theme fragment with a bad value, the quoted field name the log must
// mention, and a test that the resulting theme still holds an acceptable value.
struct BadField {
  const char* name;
  const char* json;
  const char* field;  // named by the log line
  std::function<bool(const CourseTheme&)> kept;
};

class ThemeFields : public ::testing::TestWithParam<BadField> {};

TEST_P(ThemeFields, BadValueKeepsTheDefaultWithALogLine) {
  sl::LogCapture log;
  // The last argument is the label that log lines have to carry; no tenth theme needs to exist, as
  // the JSON is passed in directly.
  const CourseTheme t = CourseTheme::read(json::parse(GetParam().json), "x", "themes.json: themes[9]");
  EXPECT_TRUE(log.contains(std::string("themes.json: themes[9]")) && log.contains(GetParam().field))
      << (log.lines().empty() ? std::string("no line") : log.lines().front().text);
  EXPECT_TRUE(GetParam().kept(t));
}

// Most rows compare with the default value; the fog row only asks that the end lies beyond the
// start. The last row pairs a bad sky with a good "lights", showing that one bad field does not
// stop the others from being read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeFields,
    ::testing::Values(
        BadField{"StarsOutOfRange", R"({"sky": {"stars": 3}})", "\"stars\"",
                 [](const CourseTheme& t) { return t.sky.stars == 0.0f; }},
        BadField{"FogEndBeforeStart", R"({"fog": {"start": 200, "end": 50}})", "\"end\"",
                 [](const CourseTheme& t) { return t.fog.end > t.fog.start; }},
        BadField{"UnknownScenery", R"({"scenery": "volcano"})", "\"scenery\"",
                 [](const CourseTheme& t) { return t.scenery == CourseTheme::Scenery::Trees; }},
        BadField{"ShortColour", R"({"ground": [1, 0.5]})", "\"ground\"",
                 [](const CourseTheme& t) { return t.ground == CourseTheme().ground; }},
        BadField{"LampsTooClose", R"({"lampSpacing": 3})", "\"lampSpacing\"",
                 [](const CourseTheme& t) { return t.lampSpacing == 0.0f; }},
        BadField{"SkyNotAnObject", R"({"sky": 4, "lights": 1})", "\"sky\"",
                 [](const CourseTheme& t) { return t.sky.zenith == sl::SkySettings().zenith && t.lights == 1.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Tight S-bends: the inside verge's drop must never fold over itself (a
// folded face points down and shows as a grey wedge on the inside).
TEST(CourseVerges, NoFaceFoldsOverInTightBends) {
  // Two quarter turns of radius 25 in opposite directions, so each side of the road is once on the
  // inside of a bend, where the verge has the least room.
  std::string error;
  json j = testCourse("meadow", 8, json::parse(R"([
      {"piece": "straight", "length": 60},
      {"piece": "curve", "turn": "right", "radius": 25, "angle": 90},
      {"piece": "curve", "turn": "left", "radius": 25, "angle": 90},
      {"piece": "straight", "length": 40}
    ])"));
  auto course = CourseCatalogue::read(j, "levels/level99.json", error);
  ASSERT_TRUE(course) << error;
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = game::CourseBuilder::build(*e, nullptr, 98, course->desc, course->path);
  std::vector<sl::MeshCollider*> meshes;
  b.root->getAllInChildren(meshes, true);
  int verges = 0, folded = 0;
  for (const sl::MeshCollider* m : meshes) {
    // rfind with position 0 matches only at the start, so this keeps objects whose name begins
    // with Verge.
    if (m->object().name().rfind("Verge", 0) != 0) continue;
    ++verges;
    const auto& v = m->vertices();
    const auto& ix = m->indices();
    for (size_t k = 0; k + 2 < ix.size(); k += 3) {
      // The cross product of two edges is the face normal, by the winding of the indices. For
      // (0,0,0), (0,0,1), (1,0,0) it is (0,1,0), facing up; the opposite winding gives (0,-1,0), a
      // folded face.
      const glm::vec3 n = glm::cross(v[ix[k + 1]] - v[ix[k]], v[ix[k + 2]] - v[ix[k]]);
      const float len = glm::length(n);
      // Slivers with almost no area are skipped, since their direction means nothing and a zero
      // length would divide by zero. The -0.01 lets a vertical face lean about 0.6° past upright
      // before it counts.
      if (len > 1e-4f && n.y / len < -0.01f) ++folded;
    }
  }
  // Without this, a change of object names would let the fold check pass on no meshes at all.
  EXPECT_GT(verges, 0);
  EXPECT_EQ(folded, 0);
}

// A bridge keeps the car on it with a rail each side, over water; a night
// course lights lamps along its road.
TEST(CourseScenery, BridgeRailsOverWaterAndLampsAtNight) {
  std::string error;
  json j = testCourse("night", 8, json::parse(R"([
      {"piece": "straight", "length": 120},
      {"piece": "bridge", "length": 60, "width": 5},
      {"piece": "straight", "length": 120}
    ])"));
  auto course = CourseCatalogue::read(j, "levels/level99.json", error);
  ASSERT_TRUE(course) << error;
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = game::CourseBuilder::build(*e, nullptr, 98, course->desc, course->path);
  const sl::Object* rails = b.root->findChild("Road")->findChild("Rails00");
  ASSERT_NE(rails, nullptr);
  for (const char* side : {"Left", "Right"}) {
    const sl::Object* wall = rails->findChild(side);
    ASSERT_NE(wall, nullptr) << side;
    const auto* col = wall->get<sl::MeshCollider>();
    ASSERT_NE(col, nullptr) << side;
    // As long as the span, about a metre high.
    glm::vec3 lo(1e9f), hi(-1e9f);
    // Gathers the bounding box of the wall from its collider vertices; the huge starting values
    // are replaced by the first vertex.
    for (const glm::vec3& v : col->vertices()) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    // The diagonal in x and z is used, so the result does not depend on which way the road runs.
    // More than 55 m of the 60 m span must be covered, and the height must be between 1.1 and 1.5
    // m.
    EXPECT_GT(glm::length(glm::vec2(hi.x - lo.x, hi.z - lo.z)), 55.0f) << side;
    EXPECT_NEAR(hi.y - lo.y, 1.3f, 0.2f) << side;
  }
  EXPECT_NE(b.root->findChild("LevelEnv")->findChild("Water00"), nullptr);
  int lamps = 0;
  const sl::Object* road = b.root->findChild("Road");
  // The comparison adds 1 for each direct child of Road whose name starts with Lamps and 0 for the
  // rest.
  for (size_t i = 0; i < road->childCount(); ++i) lamps += road->child(i)->name().rfind("Lamps", 0) == 0;
  EXPECT_GT(lamps, 0);
  EXPECT_GT(b.root->get<sl::Environment>()->spotLights, 0.0f) << "headlights are lit at night";
}

}  // namespace
