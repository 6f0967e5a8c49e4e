#include "courses/course_driving.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/assets.h"
#include "game/prefabs/vehicle_prefabs.h"

namespace coursetest {
namespace {

// The garage's first vehicle's template name, from the vehicle list.
std::string firstVehicleName() {
  auto j = sl::Assets::loadJson("vehicles.json");
  if (!j || !j->contains("vehicles") || (*j)["vehicles"].empty()) return {};
  const auto& v = (*j)["vehicles"][0];
  return v.contains("name") && v["name"].is_string() ? v["name"].get<std::string>() : std::string();
}

// Built like the first vehicle of the list: light, short, high wheels.
sl::Object& standIn(sl::Engine& e, const sl::Object& start) {
  sl::Object& car = e.create("StandInCar");
  car.setTag("Player");
  car.setPosition(start.position());
  car.setRotation(start.rotation());
  auto& body = car.add<sl::RigidBody>();
  body.setMass(850.0f);
  body.setCenterOfMass({0.0f, 0.55f, 0.1f});
  auto& chassis = car.add<sl::BoxCollider>();
  chassis.setSize({1.8f, 0.7f, 3.4f});
  // The centre is 0.81 m up and half the height is 0.35 m, so the underside sits at 0.46 m, just
  // above the wheel centres at 0.4 m.
  chassis.setCenter({0.0f, 0.36f + 0.35f + 0.1f, 0.0f});
  const float radius = 0.4f, halfTrack = 0.81f, halfBase = 1.15f;
  const char* names[] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    sl::Object& w = e.create(names[i], &car);
    // Odd indices go to +x and the first two to +z: FR, index 1, lands at (0.81, 0.4, 1.15).
    w.setLocalPosition({(i % 2 == 0 ? -1.0f : 1.0f) * halfTrack, radius, (i < 2 ? 1.0f : -1.0f) * halfBase});
  }
  auto& ctl = car.add<sl::VehicleController>();
  sl::VehicleSuspension s = ctl.suspension();
  s.wheelRadius = radius;
  ctl.setSuspension(s);
  ctl.setStats({35, 50, 65, 55});
  return car;
}

}  // namespace

sl::Object& spawnVehicle(sl::Engine& e, const sl::Object& start) { return spawnVehicle(e, start, {}); }

sl::Object& spawnVehicle(sl::Engine& e, const sl::Object& start, const std::string& wanted) {
  // Read once per process, so a later change of asset root does not alter it.
  static const std::string first = firstVehicleName();
  const std::string& name = wanted.empty() ? first : wanted;
  if (!e.hasPrefab(name)) game::registerVehiclePrefabs(e);
  if (!name.empty() && e.hasPrefab(name)) {
    if (sl::Object* car = e.spawn(name, start.position(), start.rotation())) return *car;
  }
  return standIn(e, start);
}

RunResult driveCourse(int i, float timeout, const std::string& vehicle) {
  RunResult r;
  auto e = physicsEngine();
  const game::CourseCatalogue& cat = game::CourseCatalogue::shared();
  const game::CourseDesc* info = cat.info(i);
  if (!info) return r;
  game::BuiltCourse built = cat.build(*e, nullptr, i);
  if (!built.root) return r;
  built.root->setActive(true);
  sl::Object& car = spawnVehicle(*e, *built.startPoint, vehicle);
  auto& log = car.add<TriggerLog>();
  game::Autopilot& pilot = game::Autopilot::drive(*e, car, i);
  auto* ctl = car.get<sl::VehicleController>();
  const double dt = 1.0 / 60.0;
  bool clockRuns = false;
  float t = 0.0f;
  for (int frame = 0; frame < static_cast<int>(timeout / dt); ++frame) {
    e->frame(dt);
    // Time at rest is not counted: the clock starts at 5 km/h and then keeps running even if the
    // car slows.
    if (!clockRuns && ctl->speedKmh() >= 5.0f) clockRuns = true;
    if (clockRuns && !r.finished) t += static_cast<float>(dt);
    if (log.finish > 0 && !r.finished) {
      r.finished = true;
      r.elapsed = t;
    }
    // Tested after the finish too, so a fail zone entered while braking also ends the run.
    if (log.gameOver > 0) break;
    if (r.finished && pilot.stopped()) {
      r.stopped = true;
      break;
    }
  }
  r.coins = log.coins;
  r.gameOver = log.gameOver;
  r.resets = pilot.resets();
  // Negative when the run ended short of the finish.
  r.stopDistance = pilot.progress() - cat.course(i)->path->finishDistance();
  r.progress = pilot.progress();
  if (!r.finished) r.elapsed = t;
  return r;
}

}  // namespace coursetest
