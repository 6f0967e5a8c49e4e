/*
 * Checks how course files are read and what is built from them. A small well-formed course is the
 * base: a table of edits breaks one thing at a time and expects an error naming the file and the
 * place. Other tests build the shipped courses, compare them with their descriptions, rest or drop
 * bodies on them, compare drawn with undrawn builds and switch the autopilot by script. Courses
 * are built hidden, so tests that need a solid road activate the root first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <typeinfo>

#include "app/game_host.h"
#include "app/script_runner.h"
#include "courses/course_driving.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/assets.h"
#include "engine/render/mesh_renderer.h"

namespace {

using game::CourseCatalogue;
using nlohmann::json;

// A small good course: a straight with coins, a jump, a curve, a straight.
json goodCourse() {
  // Other tests edit these entries by index, so their order matters: piece 2 is the gap, piece 3
  // the curve, item 2 the checkpoint. The coin items place 4 + 2 = 6, which has to equal NoOfCoins
  // or the file is refused.
  return json::parse(R"({
    "LevelNo": "Level 99", "LevelTime": 60, "NoOfCoins": 6, "Earn_speed": [300, 200, 100],
    "Level1stRunEarning": 500, "Level2StarEarning": 300, "Level1StarEarning": 100, "LevelBasicEarning": 50,
    "mission": "Test", "bestTime": 30, "clock": false, "theme": "meadow", "width": 10,
    "pieces": [
      {"piece": "straight", "length": 60},
      {"piece": "ramp", "length": 12, "height": 2},
      {"piece": "gap", "length": 10},
      {"piece": "curve", "turn": "left", "radius": 40, "angle": 60},
      {"piece": "straight", "length": 60}
    ],
    "items": [
      {"item": "coins", "at": 20, "count": 4},
      {"item": "coins", "at": 150, "count": 2, "offset": 2},
      {"item": "checkpoint", "at": 40}
    ]
  })");
}

// One row of the table: breakIt edits a fresh good course in place, and the read must then fail
// with the message fragment. The name becomes part of the test's name, so it has to be unique and
// free of spaces.
struct BrokenCase {
  const char* name;
  std::function<void(json&)> breakIt;
  const char* message;  // a fragment of the error
};

// Used by the TEST_P below, whose runs are listed under Table/CourseFile. The plain TESTs of the
// same suite name do not use this fixture.
class CourseFile : public ::testing::TestWithParam<BrokenCase> {};

TEST(CourseFile, GoodCourseReads) {
  std::string error;
  auto c = CourseCatalogue::read(goodCourse(), "levels/test.json", error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->desc.placedCoins(), 6);
  EXPECT_FLOAT_EQ(c->desc.LevelTime, 60.0f);
  EXPECT_EQ(c->desc.Earn_speed[2], 100);
  // The gap has no road and the finish sits at the end of the last piece.
  EXPECT_FALSE(c->path->at(78.0f).road);
  // The gap runs from 60 + 12 = 72 m to 82 m, so 78 m lies inside it, while 100 m is on the curve,
  // which ends near 123.9 m.
  EXPECT_TRUE(c->path->at(100.0f).road);
  // The curve adds its arc, 40 * 60° in radians = 41.89 m, for about 183.89 m in all. The ramp
  // counts as its 12 m of length, not its slope of about 12.17 m; the 0.01 m tolerance would catch
  // the difference.
  EXPECT_NEAR(c->path->finishDistance(), 60 + 12 + 10 + 40 * 60 * 3.14159265f / 180 + 60, 0.01f);
}

TEST_P(CourseFile, BrokenCourseNamesFileEntryAndField) {
  json j = goodCourse();
  GetParam().breakIt(j);
  std::string error;
  auto c = CourseCatalogue::read(j, "levels/test.json", error);
  EXPECT_FALSE(c);
  EXPECT_NE(error.find("levels/test.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The values follow from goodCourse. The road is 10 m wide, so an offset of 6 is beyond its edge
// at 5. A position of 78 falls in the gap from 72 to 82, and 900 is past the finish near 184.
// Erasing piece 2 removes the gap, which leaves the ramp followed by the curve.
INSTANTIATE_TEST_SUITE_P(
    Table, CourseFile,
    ::testing::Values(
        BrokenCase{"MissingField", [](json& j) { j.erase("LevelTime"); }, "missing field \"LevelTime\""},
        BrokenCase{"WrongType", [](json& j) { j["LevelTime"] = "sixty"; }, "\"LevelTime\" must be a number"},
        BrokenCase{"CoinCount", [](json& j) { j["NoOfCoins"] = 5; }, "\"NoOfCoins\" is 5 but the items place 6"},
        BrokenCase{"UnknownPiece", [](json& j) { j["pieces"][3]["piece"] = "loop"; },
                   "pieces[3]: unknown piece \"loop\""},
        BrokenCase{"PieceField", [](json& j) { j["pieces"][3].erase("radius"); },
                   "pieces[3]: missing field \"radius\""},
        BrokenCase{"BadTurn", [](json& j) { j["pieces"][3]["turn"] = "up"; }, "pieces[3]: field \"turn\""},
        BrokenCase{"UnknownItem", [](json& j) { j["items"][2]["item"] = "rocket"; },
                   "items[2]: unknown item \"rocket\""},
        BrokenCase{"EarnSpeedLength", [](json& j) { j["Earn_speed"] = {300, 200}; }, "\"Earn_speed\" must have 3"},
        BrokenCase{"EarnSpeedNotPositive", [](json& j) { j["Earn_speed"][1] = 0; }, "Earn_speed[1]"},
        BrokenCase{"NegativeTime", [](json& j) { j["LevelTime"] = -5; }, "\"LevelTime\" is -5"},
        BrokenCase{"RampWithoutGap", [](json& j) { j["pieces"].erase(2); }, "pieces[1]: a ramp must be followed"},
        BrokenCase{"StartsInACurve", [](json& j) { j["pieces"][0] = j["pieces"][3]; }, "pieces[0]"},
        BrokenCase{"ItemOverGap", [](json& j) { j["items"][2]["at"] = 78; }, "items[2]: field \"at\" places it over a gap"},
        BrokenCase{"ItemOffRoad", [](json& j) { j["items"][1]["offset"] = 6; }, "items[1]: field \"offset\""},
        BrokenCase{"ItemPastFinish", [](json& j) { j["items"][2]["at"] = 900; }, "items[2]: field \"at\" places it past"},
        BrokenCase{"RoadRunsIntoItself",
                   [](json& j) {
                     // A left turn of 340° at radius 20 ends about 7 m from where it began (2 * 20
                     // * sin 10°), so the straight added after it cuts across road already laid.
                     j["pieces"][4] = json{{"piece", "curve"}, {"turn", "left"}, {"radius", 20}, {"angle", 340}};
                     j["pieces"].push_back(json{{"piece", "straight"}, {"length", 120}});
                   },
                   "runs into the road"},
        BrokenCase{"TooManyPieces",
                   [](json& j) {
                     // The five pieces of the good course plus 2000 more make the 2005 in the
                     // message.
                     for (int i = 0; i < 2000; ++i) j["pieces"].push_back(json{{"piece", "straight"}, {"length", 5}});
                   },
                   "field \"pieces\" has 2005 entries, more than 2000"}),
    [](const ::testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.name); });

// The longest course allowed reads, and a crossing near its far end is
// still found (the check compares neighbours only, not every pair).
TEST(CourseFile, ALongCourseReadsAndItsCrossingsAreFound) {
  // Dropping the last straight leaves four pieces. Pairs are added until there are at least 1995,
  // which happens at 4 + 2 * 996 = 1996. Right and left turns of 30° alternate, so the heading
  // swings back each time and the road zigzags onwards without meeting itself.
  json j = goodCourse();
  j["pieces"].erase(4);
  for (int i = 0; j["pieces"].size() < 1995; ++i) {
    j["pieces"].push_back(json{{"piece", "curve"}, {"turn", i % 2 ? "left" : "right"}, {"radius", 60}, {"angle", 30}});
    j["pieces"].push_back(json{{"piece", "straight"}, {"length", 40}});
  }
  std::string error;
  auto c = CourseCatalogue::read(j, "levels/test.json", error);
  ASSERT_TRUE(c) << error;
  // Each pair adds 31.4 m of arc and 40 m of straight, so 996 pairs come to about 71 km.
  EXPECT_GT(c->path->finishDistance(), 50000.0f);
  // Two more pieces make 1998, still within the limit of 2000, so the refusal has to come from the
  // crossing and not from the count.
  j["pieces"].push_back(json{{"piece", "curve"}, {"turn", "left"}, {"radius", 20}, {"angle", 340}});
  j["pieces"].push_back(json{{"piece", "straight"}, {"length", 120}});
  EXPECT_FALSE(CourseCatalogue::read(j, "levels/test.json", error));
  EXPECT_NE(error.find("runs into the road"), std::string::npos) << error;
}

// Every shipped course loads, and what it builds matches what it says.
TEST(CourseCatalogueFiles, EveryCourseBuildsWhatItDeclares) {
  const CourseCatalogue& cat = CourseCatalogue::shared();
  auto e = coursetest::physicsEngine();
  for (int i = 0; i < CourseCatalogue::kCourseCount; ++i) {
    ASSERT_NE(cat.info(i), nullptr) << cat.error(i);
    game::BuiltCourse b = cat.build(*e, nullptr, i);
    ASSERT_NE(b.root, nullptr);
    EXPECT_FALSE(b.root->activeSelf()) << "built shown";
    ASSERT_NE(b.startPoint, nullptr);
    EXPECT_EQ(b.startPoint->parent(), b.root);
    EXPECT_EQ(b.clock != nullptr, cat.info(i)->clock);
    int coins = 0, finish = 0, fail = 0;
    std::vector<sl::BoxCollider*> boxes;
    // The root is still hidden here and its colliders must be found all the same, hence the true
    // argument.
    b.root->getAllInChildren(boxes, true);
    for (sl::BoxCollider* c : boxes) {
      const sl::Object& o = c->object();
      if (o.compareTag("Coin")) ++coins;
      if (o.compareTag("Finish")) ++finish;
      if (o.compareTag("GameOver")) ++fail;
      // A tagged box is there to be passed through; a solid coin or finish would stop the car.
      // Untagged boxes may be solid and are not checked.
      if (o.tag() != "Untagged") {
        EXPECT_TRUE(c->isTrigger()) << o.path();
      }
    }
    EXPECT_EQ(coins, cat.info(i)->NoOfCoins) << "course " << i + 1;
    EXPECT_EQ(finish, 1);
    EXPECT_GE(fail, 1);
  }
  // Harder means longer and narrower, in the large.
  const auto& first = *cat.course(0)->path;
  const auto& last = *cat.course(CourseCatalogue::kCourseCount - 1)->path;
  // Only the first and last courses are compared, so those between may vary in length and width.
  EXPECT_GT(last.finishDistance(), 3 * first.finishDistance());
  EXPECT_LT(cat.info(CourseCatalogue::kCourseCount - 1)->width, cat.info(0)->width);
}

// A broken file costs its own course only, with a line naming file and field.
TEST(CourseCatalogueFiles, BrokenFileRefusesToBuild) {
  const std::filesystem::path saved = sl::Assets::root();
  // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/stuntline-courses-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  std::filesystem::copy(saved / "levels", dir / "levels");
  json j = json::parse(std::ifstream(dir / "levels/level07.json"));
  // One more coin than the items place, which is enough for the reader to refuse the file.
  j["NoOfCoins"] = j["NoOfCoins"].get<int>() + 1;
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // load() reads it.
  std::ofstream(dir / "levels/level07.json") << j.dump();
  std::filesystem::remove(dir / "levels/level12.json");

  // The asset root is shared by the whole process and has to be put back before other code loads
  // assets. The check in between is an EXPECT, which does not leave the test, so a wrong count
  // still reaches the line that restores it.
  sl::Assets::setRoot(dir);
  sl::LogCapture logs;
  // A separate catalogue, so the shared one that other tests use keeps its courses.
  CourseCatalogue cat;
  EXPECT_EQ(cat.load(), CourseCatalogue::kCourseCount - 2);
  sl::Assets::setRoot(saved);
  std::filesystem::remove_all(dir);

  EXPECT_TRUE(logs.contains("levels/level07.json: field \"NoOfCoins\""));
  EXPECT_TRUE(logs.contains("level12.json"));
  // Indices count from zero and file names and log lines from one: index 6 is level07, reported as
  // "Course 7". Index 7, built at the end, is the untouched level08.
  EXPECT_EQ(cat.info(6), nullptr);
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = cat.build(*e, nullptr, 6);
  EXPECT_EQ(b.root, nullptr);
  EXPECT_EQ(b.startPoint, nullptr);
  EXPECT_TRUE(logs.contains("Course 7 cannot be built"));
  EXPECT_NE(cat.build(*e, nullptr, 7).root, nullptr);
}

// A vehicle spawned at the start point rests there: no drop, no roll.
TEST(CourseStart, VehicleRestsAtStartPoint) {
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = CourseCatalogue::shared().build(*e, nullptr, 0);
  b.root->setActive(true);
  sl::Object& car = coursetest::spawnVehicle(*e, *b.startPoint);
  auto* ctl = car.get<sl::VehicleController>();
  ASSERT_NE(ctl, nullptr);
  const glm::vec3 start = car.position();
  float fastest = 0.0f;
  // Three seconds of simulation. The peak speed is kept, not the last, because a short jolt above
  // 5 km/h is enough to start the timing in driveCourse.
  for (int i = 0; i < 180; ++i) {
    e->frame(1.0 / 60.0);
    fastest = std::max(fastest, ctl->speedKmh());
  }
  EXPECT_LT(fastest, 5.0f) << "the level clock would start by itself";
  EXPECT_LT(glm::length(car.position() - start), 0.15f);
  // An up vector with y above 0.999 means a tilt of less than about 2.6°.
  EXPECT_GT(car.up().y, 0.999f);
}

// Hidden courses take no part: a box over a hidden road falls through it;
// once the course is shown, it lands on the road.
TEST(CourseStart, HiddenCourseHoldsNothingUp) {
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = CourseCatalogue::shared().build(*e, nullptr, 0);
  // Both boxes start at the same spot, 2 m above the start point, so only the state of the course
  // differs between the two drops.
  auto drop = [&](const char* name) {
    sl::Object& box = e->create(name);
    box.setPosition(b.startPoint->position() + glm::vec3(0, 2, 0));
    box.add<sl::RigidBody>().setMass(10.0f);
    box.add<sl::BoxCollider>();
    return &box;
  };
  sl::Object* through = drop("Through");
  // One second of fall at 9.81 m/s² covers about 4.9 m, more than the 3 m needed to pass from 2 m
  // above the start point to 1 m below it.
  for (int i = 0; i < 60; ++i) e->frame(1.0 / 60.0);
  EXPECT_LT(through->position().y, b.startPoint->position().y - 1.0f);
  // Takes the first box out before the second is dropped from the same place.
  through->setActive(false);
  b.root->setActive(true);
  sl::Object* held = drop("Held");
  for (int i = 0; i < 90; ++i) e->frame(1.0 / 60.0);
  // The centre of a resting box is half its height above the road, here 0.5 m for a collider left
  // at its default size.
  EXPECT_NEAR(held->position().y, b.startPoint->position().y + 0.5f, 0.1f);
}

// What keeps a long course cheap to draw: every coin draws the same mesh (one
// instanced batch), and coins and scenery squares switch to lighter stand-ins
// in the distance.
TEST(CourseDrawing, PickupsShareMeshesAndFarStandInsAreLighter) {
  auto e = coursetest::physicsEngine();
  game::BuiltCourse b = CourseCatalogue::shared().build(*e, nullptr, 14);
  std::vector<sl::MeshRenderer*> renderers;
  b.root->getAllInChildren(renderers, true);
  const sl::Mesh* coinMesh = nullptr;
  int coins = 0, cells = 0;
  for (const sl::MeshRenderer* r : renderers) {
    const sl::Object& o = r->object();
    // Scenery squares are recognised by their place in the tree, as direct children of an object
    // named Props; other renderers are skipped.
    const bool coin = o.compareTag("Coin"), cell = o.parent() && o.parent()->name() == "Props";
    if (!coin && !cell) continue;
    coin ? ++coins : ++cells;
    if (coin) {
      if (!coinMesh) coinMesh = r->mesh().get();
      EXPECT_EQ(r->mesh().get(), coinMesh) << o.path();
    }
    ASSERT_NE(r->farMesh(), nullptr) << o.path();
    EXPECT_LT(r->farMesh()->indices().size() * 2, r->mesh()->indices().size()) << o.path();
    EXPECT_EQ(r->meshAt(r->farDistance() + 1.0f), r->farMesh());
    EXPECT_EQ(r->meshAt(r->farDistance() - 1.0f), r->mesh());
  }
  EXPECT_EQ(coins, CourseCatalogue::shared().info(14)->NoOfCoins);
  // Also shows that the loop met scenery at all; with no cells found, its checks would have passed
  // without testing any.
  EXPECT_GT(cells, 4);
}

// What of a built course a run without drawing must still have, object by
// object, with the render vertices (each mesh once: coins share one).
struct CourseShape {
  // The defaulted comparison covers every field, floats included, with no tolerance, so two builds
  // must agree exactly. The render vertex count is kept outside because it is the one value meant
  // to differ.
  struct Part {
    std::string path, tag;
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    size_t components = 0;
    std::vector<std::string> colliders;  // kind, trigger, centre, size
    std::vector<glm::vec3> meshVertices;
    std::vector<uint32_t> meshIndices;
    bool operator==(const Part&) const = default;
  };
  std::vector<Part> parts;
  size_t renderVertices = 0;
};

// Builds the course and a car in an engine that lives only for this call, so the result holds
// copies and no pointers into it. The walk lists a parent before its children and children in
// order, which lets the caller compare two shapes index by index.
CourseShape courseShape(int course, bool renderMeshes) {
  sl::Engine::Options o;
  o.renderMeshes = renderMeshes;
  sl::Engine e(o);
  sl::PhysicsWorld::install(e);
  game::BuiltCourse b = CourseCatalogue::shared().build(e, nullptr, course);
  b.root->setActive(true);
  CourseShape shape;
  std::set<const sl::Mesh*> meshes;
  std::function<void(const sl::Object&)> walk = [&](const sl::Object& o) {
    CourseShape::Part p;
    p.path = o.path();
    p.tag = o.tag();
    p.position = o.position();
    p.rotation = o.rotation();
    p.components = o.componentCount();
    for (size_t i = 0; i < o.componentCount(); ++i) {
      const sl::Component* c = o.component(i);
      // insert().second is true only the first time a mesh is seen, so the vertices of a shared
      // coin mesh are added once, however many coins use it.
      if (auto* r = dynamic_cast<const sl::MeshRenderer*>(c); r && meshes.insert(r->mesh().get()).second) {
        shape.renderVertices += r->mesh()->vertices().size();
      }
      auto* col = dynamic_cast<const sl::Collider*>(c);
      if (!col) continue;
      char text[160];
      const glm::vec3 at = col->center();
      const auto* box = dynamic_cast<const sl::BoxCollider*>(col);
      const glm::vec3 size = box ? box->size() : glm::vec3(0.0f);
      // %a prints a float exactly, so equal texts mean equal values, where rounded decimals could
      // hide a small difference. Colliders other than boxes write zeros for the size; for mesh
      // colliders the vertices and indices are compared instead.
      std::snprintf(text, sizeof text, "%s %d %a %a %a %a %a %a", typeid(*col).name(), col->isTrigger() ? 1 : 0, at.x,
                    at.y, at.z, size.x, size.y, size.z);
      p.colliders.push_back(text);
      if (auto* m = dynamic_cast<const sl::MeshCollider*>(col)) {
        p.meshVertices.insert(p.meshVertices.end(), m->vertices().begin(), m->vertices().end());
        p.meshIndices.insert(p.meshIndices.end(), m->indices().begin(), m->indices().end());
      }
    }
    shape.parts.push_back(std::move(p));
    for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
  };
  walk(*b.root);
  // The car's parts, not their poses: its wheels stand where their first
  // suspension ray found the ground, and no step has run.
  const size_t car = shape.parts.size();
  walk(coursetest::spawnVehicle(e, *b.startPoint));
  // Only positions are cleared, and only from the car's first part on; its rotations, components
  // and colliders still have to match.
  for (size_t i = car; i < shape.parts.size(); ++i) shape.parts[i].position = glm::vec3(0.0f);
  return shape;
}

// A run that never draws leaves the course's big render meshes empty (the
// small shared pieces stay), and builds everything else as a drawn run does:
// the same objects in the same places, the same colliders and trigger
// volumes (a bridge, lit lamps and a city among the courses), and the car.
TEST(CourseDrawing, AnUndrawnRunBuildsTheSameCourseWithoutRenderMeshes) {
  // Indices from zero, so these are levels 5, 21 and 24.
  for (int course : {4, 20, 23}) {
    const CourseShape drawn = courseShape(course, true), undrawn = courseShape(course, false);
    // An ASSERT, because the loop below uses one index for both lists and would run past the end
    // of a shorter one.
    ASSERT_EQ(drawn.parts.size(), undrawn.parts.size()) << "course " << course;
    EXPECT_GT(drawn.parts.size(), 100u);
    for (size_t i = 0; i < drawn.parts.size(); ++i) {
      EXPECT_TRUE(drawn.parts[i] == undrawn.parts[i]) << drawn.parts[i].path << " vs " << undrawn.parts[i].path;
    }
    // The undrawn build may keep less than a tenth of the drawn one's render vertices, which
    // leaves room for the small shared pieces.
    EXPECT_LT(undrawn.renderVertices * 10, drawn.renderVertices) << "course " << course;
  }
}

// The script switch puts an autopilot on the car being driven, and takes it off.
TEST(CourseAutopilot, ScriptSwitch) {
  app::GameHost::Options o;
  o.logToFile = false;
  app::GameHost host(o);
  std::ostringstream out;
  app::ScriptRunner runner(host, out);
  sl::PhysicsWorld::install(host.engine());
  ASSERT_TRUE(runner.runText("frames 1"));
  game::BuiltCourse b = CourseCatalogue::shared().build(host.engine(), nullptr, 0);
  b.root->setActive(true);
  sl::Object& car = coursetest::spawnVehicle(host.engine(), *b.startPoint);
  // An argument other than on or off must be refused, and this comes first so that no pilot is yet
  // at work.
  EXPECT_FALSE(runner.runText("autopilot maybe"));
  // The frames are part of the check: the pilot has to be on the car and have brought it above 10
  // km/h by the time they have run.
  ASSERT_TRUE(runner.runText("autopilot on\nframes 90"));
  EXPECT_TRUE(game::Autopilot::wanted(host.engine()));
  ASSERT_NE(car.get<game::Autopilot>(), nullptr);
  EXPECT_GT(car.get<sl::VehicleController>()->speedKmh(), 10.0f);
  // One frame runs after the switch, and the component has to be gone by its end.
  ASSERT_TRUE(runner.runText("autopilot off\nframes 1"));
  EXPECT_EQ(car.get<game::Autopilot>(), nullptr);
}

}  // namespace
