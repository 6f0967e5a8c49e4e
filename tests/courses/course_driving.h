#pragma once

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/courses/autopilot.h"
#include "game/courses/course_catalogue.h"

namespace coursetest {

// Counts the volumes a vehicle enters, by tag.
class TriggerLog : public sl::Component {
 public:
  int coins = 0, gameOver = 0, finish = 0, boosters = 0;
  void onTriggerEnter(sl::Object& other) override {
    if (other.compareTag("Coin")) ++coins;
    if (other.compareTag("GameOver")) ++gameOver;
    if (other.compareTag("Finish")) ++finish;
    if (other.compareTag("Booster")) ++boosters;
  }
};

// A headless engine with physics, as the GamePlay scene has.
inline std::unique_ptr<sl::Engine> physicsEngine() {
  auto e = std::make_unique<sl::Engine>();
  sl::PhysicsWorld::install(*e);
  return e;
}

// The first vehicle of the garage when its template is registered, else a
// stand-in car of the same make-up (body, chassis box, four wheels).
sl::Object& spawnVehicle(sl::Engine& e, const sl::Object& startPoint);
// The named vehicle template, or the first vehicle when the name is empty.
sl::Object& spawnVehicle(sl::Engine& e, const sl::Object& startPoint, const std::string& name);

struct RunResult {
  bool finished = false;
  bool stopped = false;
  float elapsed = 0.0f;  // from the first 5 km/h to the finish volume
  int coins = 0;
  int gameOver = 0;
  int resets = 0;
  float stopDistance = 0.0f;  // path metres from the finish to where it came to rest
  float progress = 0.0f;      // path metres reached (where it failed, on a fail)
};

// Builds course i alone, drives it with the autopilot in the named vehicle
// (empty: the first) and reports.
RunResult driveCourse(int i, float timeout, const std::string& vehicle = {});

}  // namespace coursetest
