#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/prefabs/vehicle_models.h"
#include "game/prefabs/vehicle_prefabs.h"

namespace vehicle_test {

constexpr double kDt = 1.0 / 60.0;

// A flat test course: one big static box whose top is y = 0, and the five
// vehicle templates. `drawn` makes the engine one that renders, for what a
// headless run skips.
struct Track {
  sl::Engine engine;
  sl::PhysicsWorld& physics = sl::PhysicsWorld::install(engine);
  sl::Object& floor = makeFloor();

  explicit Track(bool drawn = false) : engine(sl::Engine::Options{.headless = !drawn, .dataDir = {}}) {
    game::registerVehiclePrefabs(engine);
  }

  sl::Object& makeFloor() {
    sl::Object& o = engine.create("Floor");
    const float h = 2000.0f;
    o.add<sl::MeshCollider>().setMesh({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {0, 2, 1, 0, 3, 2});
    return o;
  }

  sl::VehicleController& spawn(const std::string& name, const glm::vec3& at = glm::vec3(0.0f),
                               const glm::quat& rot = glm::quat(1, 0, 0, 0)) {
    sl::Object* car = engine.spawn(name, at, rot);
    EXPECT_NE(car, nullptr) << name;
    return *car->get<sl::VehicleController>();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

  // Holds an input for a while, fed as the touch controls would.
  void drive(sl::VehicleController& car, const sl::DriveInput& in, double s) {
    for (int i = 0; i < static_cast<int>(s / kDt + 0.5); ++i) {
      car.feed(in);
      engine.frame(kDt);
    }
  }
};

inline const std::string& firstVehicle() { return game::vehicleModels().front().name; }

}  // namespace vehicle_test
