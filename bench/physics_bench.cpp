/*
 * Times the physics of a box driven round a ring of trigger volumes, alone and as part of a whole
 * engine frame. Track builds the scene once, outside the timed loops. Each iteration must call
 * drive() before stepping, since it sets the velocity that keeps the box on its circle. The
 * trigger callbacks all add to one counter in Track.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Counts trigger messages so the work is not optimised away.
struct Counter : sl::Component {
  // Not owned; it points at Track::messages.
  int* count;
  explicit Counter(int* c) : count(c) {}
  void onTriggerEnter(sl::Object&) override { ++*count; }
  void onTriggerStay(sl::Object&) override { ++*count; }
  void onTriggerExit(sl::Object&) override { ++*count; }
};

// One dynamic box driving a circle over a floor of 100 static boxes and
// through 20 trigger volumes; `hiddenCourses` more sets of 120 colliders
// are built and hidden, as the game scene holds every course.
struct Track {
  sl::Engine engine;
  // Must stay declared after engine, which its initialiser uses.
  sl::PhysicsWorld& physics = sl::PhysicsWorld::install(engine);
  sl::RigidBody* body = nullptr;
  int messages = 0;
  float angle = 0.0f;

  explicit Track(int hiddenCourses) {
    sl::log::setQuiet(true);
    // Course 0 stays visible, so 29 hidden ones make 30 courses with 3600 colliders.
    for (int c = 0; c <= hiddenCourses; ++c) {
      sl::Object& root = engine.create("course");
      for (int i = 0; i < 100; ++i) {
        sl::Object& tile = engine.create("tile", &root);
        // A ten by ten grid with tops at height 0: tile 37 lies at (10, -0.5, -6).
        tile.setPosition({(i % 10 - 4.5f) * 4.0f, -0.5f, (i / 10 - 4.5f) * 4.0f});
        tile.add<sl::BoxCollider>().setSize({4, 1, 4});
      }
      for (int i = 0; i < 20; ++i) {
        // Volumes sit 18 degrees apart; number 5 is at (0, 1, 12).
        float a = static_cast<float>(i) / 20.0f * 6.2831853f;
        sl::Object& volume = engine.create("volume", &root);
        volume.setPosition({std::cos(a) * 12.0f, 1.0f, std::sin(a) * 12.0f});
        auto& box = volume.add<sl::BoxCollider>();
        box.setSize({2, 2, 2});
        box.setTrigger(true);
        volume.add<Counter>(&messages);
      }
      if (c > 0) root.setActive(false);
    }
    sl::Object& car = engine.create("car");
    car.setPosition({12, 0.5f, 0});
    car.add<sl::BoxCollider>().setSize({1, 1, 2});
    body = &car.add<sl::RigidBody>();
    body->setSleepingAllowed(false);
    car.add<Counter>(&messages);
    physics.flush();
  }

  void drive() {
    // Speed 10 on radius 12 is 10/12 radians a second, so a lap takes about 452 steps.
    angle += kDt * 10.0f / 12.0f;
    // The vertical speed is kept, leaving it to gravity and contacts.
    glm::vec3 v(-std::sin(angle) * 10.0f, body->velocity().y, std::cos(angle) * 10.0f);
    body->setVelocity(v);
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Track track(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    track.drive();
    track.physics.onFixedStep(kDt);
  }
  benchmark::DoNotOptimize(track.messages);
  state.counters["trigger_messages"] = track.messages;
}
// 0: one course shown; 29: the other 29 courses built and hidden.
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(29)->Unit(benchmark::kMicrosecond);

void BM_PhysicsFrame(benchmark::State& state) {
  Track track(0);
  for (auto _ : state) {
    track.drive();
    track.engine.frame(kDt);
  }
  benchmark::DoNotOptimize(track.messages);
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
