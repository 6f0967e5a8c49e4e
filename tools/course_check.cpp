// Checks every course file and prints one line per course; with --shot it
// also draws a course (offscreen when there is no display) to a PNG.
//
//   course_check                                  # check all thirty
//   course_check --shot LEVEL --at METRES FILE    # picture of a course
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/window.h"
#include "game/courses/course_catalogue.h"

namespace {

// Goes on past a broken course, so one run reports every level, and returns 1 if at least one was
// broken, which main passes on as the exit status. Indices start at 0 and printed levels at 1, so
// index 0 appears as level 01.
int check(const game::CourseCatalogue& cat) {
  int bad = 0;
  for (int i = 0; i < game::CourseCatalogue::kCourseCount; ++i) {
    const game::Course* c = cat.course(i);
    if (!c) {
      std::printf("level %02d  BROKEN  %s\n", i + 1, cat.error(i).c_str());
      ++bad;
      continue;
    }
    const game::CourseDesc& d = c->desc;
    int gaps = 0, bridges = 0;
    for (const auto& p : d.pieces) {
      // A true comparison adds 1 and a false one 0, so pieces of other kinds count only towards
      // the total.
      gaps += p.kind == game::CoursePiece::Kind::Gap;
      bridges += p.kind == game::CoursePiece::Kind::Bridge;
    }
    std::printf("level %02d  %-6s %5.0f m  %2zu pieces  %d jumps  %d bridges  %3d coins  %3.0f s  (%s)\n", i + 1,
                d.theme.c_str(), c->path->finishDistance(), d.pieces.size(), gaps, bridges, d.NoOfCoins, d.LevelTime,
                d.mission.c_str());
  }
  return bad == 0 ? 0 : 1;
}

int shot(const game::CourseCatalogue& cat, int level, float at, const std::string& file) {
  const game::Course* c = cat.course(level - 1);
  if (!c) {
    std::cerr << "level " << level << " is not loaded\n";
    return 1;
  }
  sl::Engine::Options eo;
  eo.headless = false;
  sl::Engine engine(eo);
  sl::Window::Options wo;
  wo.allowOffscreen = true;
  wo.audio = false;
  auto window = sl::Window::open(engine, wo);
  // Status 2 sets a missing window apart from the 1 returned for an unloaded course or a failed
  // screenshot.
  if (!window) return 2;
  game::BuiltCourse b = cat.build(engine, nullptr, level - 1);
  b.root->setActive(true);
  sl::Object& sun = engine.create("Sun");
  sun.setEuler({50.0f, -30.0f, 0.0f});
  sun.add<sl::Light>();
  const game::CoursePath& path = *c->path;
  const game::CoursePoint p = path.at(at);
  sl::Object& cam = engine.create("MainCam");
  cam.setTag("MainCamera");
  // The camera stands 14 m behind the point and 6 m above it, and looks at the path 30 m further
  // on: with at = 100 it aims at the 130 m point.
  cam.setPosition(p.position - p.forward * 14.0f + glm::vec3(0, 6.0f, 0));
  cam.lookAt(path.at(at + 30.0f).position);
  cam.add<sl::Camera>().setFieldOfView(62.0f);
  // Draws up to three frames with a fixed step of 1/60 s, stopping early if pollEvents returns
  // false; the screenshot comes after the loop.
  for (int i = 0; i < 3 && window->pollEvents(); ++i) {
    window->clear();
    engine.frame(1.0 / 60.0);
    window->present(false);
  }
  return window->screenshot(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  game::CourseCatalogue cat;
  cat.load();
  if (argc == 1) return check(cat);
  // Options are matched by position, so --shot and --at cannot change places.
  if (argc == 6 && std::string(argv[1]) == "--shot" && std::string(argv[3]) == "--at") {
    return shot(cat, std::atoi(argv[2]), static_cast<float>(std::atof(argv[4])), argv[5]);
  }
  std::cerr << "usage: course_check | course_check --shot LEVEL --at METRES FILE.png\n";
  return 2;
}
