#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

// A scene switch tears a car down parent first: its body leaves the world,
// then its child colliders go. None of that may leave the body queued in
// the world after it is freed (the next step would touch freed memory; the
// sanitizer build catches it).
TEST(PhysicsTeardown, BodyWithChildCollidersGoesWithItsScene) {
  sl::Engine e;
  sl::PhysicsWorld::install(e);
  e.scenes().registerScene("Drive", [](sl::Engine& en) {
    sl::Object& car = en.create("Car");
    car.add<sl::RigidBody>();
    sl::Object& chassis = en.create("Chassis", &car);
    chassis.add<sl::BoxCollider>();
    sl::Object& roof = en.create("Roof", &car);
    roof.add<sl::BoxCollider>();
    car.setPosition({0, 2, 0});
  });
  e.scenes().switchNow("Drive");
  for (int i = 0; i < 3; ++i) e.frame(1.0 / 60);
  e.scenes().switchNow("Drive");
  for (int i = 0; i < 3; ++i) e.frame(1.0 / 60);
  ASSERT_NE(e.findPath("Car"), nullptr);
  EXPECT_LT(e.findPath("Car")->position().y, 2.0f);  // the new car falls
}

}  // namespace
