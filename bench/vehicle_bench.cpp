#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/prefabs/vehicle_models.h"
#include "game/prefabs/vehicle_prefabs.h"

namespace {

// One car circling on a flat floor among 100 boxes (state.range(0): 0
// static, 1 dynamic), one fixed step per frame. Reported per
// frame, which is one Bullet step plus the controller's own work.
void BM_VehicleStep(benchmark::State& state) {
  sl::log::setQuiet(true);
  sl::Engine e;
  sl::PhysicsWorld::install(e);
  game::registerVehiclePrefabs(e);
  sl::Object& floor = e.create("Floor");
  const float h = 400.0f;
  floor.add<sl::MeshCollider>().setMesh({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {0, 2, 1, 0, 3, 2});
  for (int i = 0; i < 100; ++i) {
    sl::Object& box = e.create("Box" + std::to_string(i));
    // A ring round the car's circle, so the car never ends up pinned on one.
    const float a = static_cast<float>(i) * 0.0628f;
    box.setPosition({80.0f * std::cos(a), 0.5f + static_cast<float>(i % 3), 80.0f * std::sin(a)});
    box.add<sl::BoxCollider>().setSize({1.0f, 1.0f, 1.0f});
    if (state.range(0) == 1) box.add<sl::RigidBody>().setMass(20.0f);
  }
  sl::VehicleController* car = e.spawn(game::vehicleModels().front().name)->get<sl::VehicleController>();
  for (int i = 0; i < 120; ++i) e.frame(1.0 / 60.0);
  for (auto _ : state) {
    car->feed({0.6f, 0.0f, 0.4f});
    e.frame(1.0 / 60.0);
  }
  benchmark::DoNotOptimize(car->speedKmh());
  state.counters["kmh"] = car->speedKmh();
}
BENCHMARK(BM_VehicleStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
