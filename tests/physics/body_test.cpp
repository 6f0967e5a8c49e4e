/*
 * Steps small physics scenes and compares the resulting poses, velocities, logs and query hits
 * with values worked out by hand. All but the last test build a fresh Scene, which installs the
 * world before objects exist; the last builds its engine directly to try the opposite order.
 * Forces, constraints and teleports are set between frames and take part in the next step of 1/60
 * s, so the frame count is the simulated time. Looped tests rebuild the scene per case, so no
 * contact or sleep state carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "physics/physics_fixture.h"

namespace {

using physics_test::kDt;
using physics_test::Scene;

// Compares per axis, so a failure tells which component is off. A NaN on either side fails too,
// because EXPECT_NEAR needs the difference to be at most tol. Failures point at this helper, hence
// the SCOPED_TRACE in callers that loop.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Adds the same push in every fixed step.
struct Pusher : sl::Component {
  Pusher(sl::RigidBody& b, glm::vec3 f, sl::ForceMode m, bool relative = false)
      : body(b), force(f), mode(m), relative(relative) {}
  // Held by reference: the body has to live as long as this component, which the tests ensure by
  // adding the pusher to the body's own object.
  sl::RigidBody& body;
  glm::vec3 force;
  sl::ForceMode mode;
  bool relative;
  // A force is used up by one step, so a lasting push has to be added again here before the next.
  void fixedUpdate() override {
    if (relative) {
      body.addRelativeForce(force, mode);
    } else {
      body.addForce(force, mode);
    }
  }
};

TEST(PhysicsForces, ModesAgainstMass) {
  // One second of pushes (or one push, for the instant modes) of 3 along +Z.
  struct Case {
    sl::ForceMode mode;
    // True for the modes that are scaled by the step's length, false for those that act in full
    // from a single call.
    bool everyStep;
    float massLight, massHeavy;
    float vLight, vHeavy;
  };
  // Force and Impulse divide by mass, the other two ignore it. For 5 kg, 3 N over 1 s gives 3 * 1
  // / 5 = 0.6 m/s, and a single impulse of 3 gives the same 0.6.
  const Case cases[] = {
      {sl::ForceMode::Force, true, 1, 5, 3.0f, 0.6f},
      {sl::ForceMode::Acceleration, true, 1, 5, 3.0f, 3.0f},
      {sl::ForceMode::Impulse, false, 1, 5, 3.0f, 0.6f},
      {sl::ForceMode::VelocityChange, false, 1, 5, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Scene s;
    // The balls start 10 m apart and are pushed along Z, so they can't touch and disturb each
    // other's speed.
    sl::RigidBody& light = s.ball("light", {-5, 0, 0});
    sl::RigidBody& heavy = s.ball("heavy", {5, 0, 0});
    light.setMass(c.massLight);
    heavy.setMass(c.massHeavy);
    for (sl::RigidBody* b : {&light, &heavy}) {
      b->setUseGravity(false);
      b->setAngularDrag(0);
      if (c.everyStep) {
        b->object().add<Pusher>(*b, glm::vec3(0, 0, 3), c.mode);
      } else {
        b->addForce({0, 0, 3}, c.mode);
      }
    }
    s.frames(60);
    expectNear(light.velocity(), {0, 0, c.vLight}, 1e-3f);
    expectNear(heavy.velocity(), {0, 0, c.vHeavy}, 1e-3f);
  }
}

TEST(PhysicsForces, RelativeForceFollowsTheBodyAndAForceLastsOneStep) {
  Scene s;
  sl::RigidBody& b = s.ball("b", {0, 0, 0});
  b.setUseGravity(false);
  b.object().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  // 6 m/s² over one step of 1/60 s gives 0.1 m/s.
  b.addRelativeForce({0, 0, 6}, sl::ForceMode::Acceleration);
  s.frames(1);
  expectNear(b.velocity(), {6.0f * float(kDt), 0, 0}, 1e-4f);  // local +Z is world +X here
  // No new push in these five frames: were the force kept, the speed would reach 0.6 m/s instead
  // of staying at 0.1.
  s.frames(5);
  expectNear(b.velocity(), {6.0f * float(kDt), 0, 0}, 1e-4f);
}

TEST(PhysicsForces, ExplosionDirectionAndFallOff) {
  // Impulse of 20 from the origin, radius 10, on a 2 kg ball: Δv = push / 2.
  struct Case {
    const char* name;
    glm::vec3 at;
    float radius;
    float upwards;
    glm::vec3 dv;
  };
  // The upwards modifier lowers the apparent centre by 2, turning the direction into (5, 2, 0).
  // The strength still comes from the real distance of 5, hence the factor 5 below; measured from
  // the lowered centre it would be about 4.6.
  const glm::vec3 lifted = glm::normalize(glm::vec3(5, 2, 0));
  // The push falls off linearly: 20 * (1 - distance / radius). At 2.5 of 10 that is 15, so 7.5 m/s
  // on 2 kg. Radius 0 turns the fall-off off, giving 20 / 2 = 10, and a body exactly on the centre
  // has no direction of its own, so up is used.
  const Case cases[] = {
      {"half way", {5, 0, 0}, 10, 0, {5, 0, 0}},
      {"a quarter out", {0, 0, -2.5f}, 10, 0, {0, 0, -7.5f}},
      {"at the edge", {10, 0, 0}, 10, 0, {0, 0, 0}},
      {"beyond", {12, 0, 0}, 10, 0, {0, 0, 0}},
      {"upwards modifier lifts the push", {5, 0, 0}, 10, 2, lifted * 5.0f},
      {"radius 0: full push anywhere", {50, 0, 0}, 0, 0, {10, 0, 0}},
      {"on the centre: straight up", {0, 0, 0}, 10, 0, {0, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    sl::RigidBody& b = s.ball("b", c.at);
    b.setMass(2);
    b.setUseGravity(false);
    b.addExplosionForce(20, {0, 0, 0}, c.radius, c.upwards, sl::ForceMode::Impulse);
    s.frames(1);
    expectNear(b.velocity(), c.dv, 1e-4f);
  }
  // The default mode is an ordinary force, spread over one step.
  Scene s;
  sl::RigidBody& b = s.ball("b", {5, 0, 0});
  b.setMass(2);
  b.setUseGravity(false);
  // Half way out the push is 10 N, so 5 m/s² on 2 kg for one step. The two extra frames below show
  // that it isn't applied again.
  b.addExplosionForce(20, {0, 0, 0}, 10);
  s.frames(3);
  expectNear(b.velocity(), {5.0f * float(kDt), 0, 0}, 1e-5f);
}

TEST(PhysicsBodies, MassChangeAtRunTimeKeepsVelocityAndRescalesInertia) {
  Scene s;
  sl::RigidBody& b = s.ball("b", {0, 0, 0});
  b.setUseGravity(false);
  b.setAngularDrag(0);
  // 60 N for 1/60 s on the default mass of 1 gives 1 m/s.
  b.addForce({0, 0, 60}, sl::ForceMode::Force);
  b.addTorque({0, 6, 0}, sl::ForceMode::Force);
  s.frames(1);
  const glm::vec3 v1 = b.velocity();
  const glm::vec3 w1 = b.angularVelocity();
  EXPECT_NEAR(v1.z, 1.0f, 1e-4f);
  EXPECT_GT(w1.y, 0.0f);

  b.setMass(4);
  expectNear(b.velocity(), v1, 1e-6f);
  b.addForce({0, 0, 60}, sl::ForceMode::Force);
  // The same torque as before: with inertia scaled along with mass, the gain in spin must be a
  // quarter of w1. An inertia left at its old value would add the whole of w1 again.
  b.addTorque({0, 6, 0}, sl::ForceMode::Force);
  s.frames(1);
  EXPECT_NEAR(b.velocity().z - v1.z, 0.25f, 1e-4f);
  EXPECT_NEAR(b.angularVelocity().y - w1.y, w1.y / 4.0f, 1e-4f);

  // Capture starts after the valid setMass, so the three lines counted below belong to the three
  // bad values.
  sl::LogCapture log;
  // Zero, negative and NaN are each refused with one log line, and the last good mass stays in
  // force.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) b.setMass(bad);
  EXPECT_EQ(b.mass(), 4.0f);
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(PhysicsBodies, FreezeRotationAboutTheVerticalAndClearIt) {
  Scene s;
  sl::RigidBody& b = s.ball("b", {0, 0, 0});
  b.setUseGravity(false);
  b.setAngularDrag(0);
  b.setAngularVelocity({0, 3, 0});
  b.setConstraints(sl::kFreezeRotationY);
  // Checked without a frame in between: freezing an axis must drop its existing spin at once.
  EXPECT_EQ(b.angularVelocity().y, 0.0f);
  b.object().add<Pusher>(b, glm::vec3(0), sl::ForceMode::Force);
  for (int i = 0; i < 30; ++i) {
    // The X part shows that only the vertical axis is locked: 30 steps of 1 rad/s² make 0.5 rad/s
    // about X, while the equal Y part has no effect.
    b.addTorque({1, 1, 0}, sl::ForceMode::Acceleration);
    s.frames(1);
  }
  EXPECT_NEAR(b.angularVelocity().x, 0.5f, 1e-3f);
  EXPECT_EQ(b.angularVelocity().y, 0.0f);

  b.setConstraints(sl::kConstraintsNone);
  for (int i = 0; i < 30; ++i) {
    b.addTorque({0, 1, 0}, sl::ForceMode::Acceleration);
    s.frames(1);
  }
  // About 0.5 rad/s is due after half a second; the looser bound only asks that the axis turns
  // again once unlocked.
  EXPECT_GT(b.angularVelocity().y, 0.4f);
}

TEST(PhysicsBodies, HiddenOrDisabledFloorTakesNoPart) {
  enum class Off { Hide, DisableCollider };
  for (Off off : {Off::Hide, Off::DisableCollider}) {
    SCOPED_TRACE(off == Off::Hide ? "hidden" : "collider disabled");
    Scene s;
    sl::Object& upper = s.floor("upper", 0.0f);
    s.floor("lower", -10.0f);
    auto switchOff = [&] {
      if (off == Off::Hide) {
        upper.setActive(false);
      } else {
        upper.get<sl::BoxCollider>()->setEnabled(false);
      }
    };
    // Switched off before anything touches it: the ball falls through.
    switchOff();
    sl::RigidBody& ball = s.ball("ball", {0, 5, 0});
    // Four seconds leave time to settle: the 14.5 m drop takes about 1.7 s. The lower floor's top
    // is at -10, so a ball of radius 0.5 rests at -9.5.
    s.frames(240);
    EXPECT_NEAR(ball.object().position().y, -9.5f, 0.05f);

    // Switched off under a ball resting on it (asleep by now): it falls.
    if (off == Off::Hide) {
      upper.setActive(true);
    } else {
      upper.get<sl::BoxCollider>()->setEnabled(true);
    }
    // Puts the ball back exactly at rest height on the upper floor; its velocity is cleared as
    // well so that it can fall asleep there.
    ball.object().setPosition({0, 0.5f, 0});
    ball.setVelocity({0, 0, 0});
    s.frames(240);
    EXPECT_NEAR(ball.object().position().y, 0.5f, 0.05f);
    // Guards the next part: the ball must really be asleep, or losing the floor would not show
    // that a sleeping body gets woken.
    EXPECT_TRUE(ball.isSleeping());
    switchOff();
    s.frames(240);
    EXPECT_NEAR(ball.object().position().y, -9.5f, 0.05f);
  }
}

TEST(PhysicsBodies, ShapesRestAtTheirSize) {
  struct Case {
    const char* name;
    // Runs before the RigidBody is added, so the body starts with its shape already in place.
    std::function<void(sl::Object&)> add;
    // Height of the object's origin at rest on a floor at y = 0, in other words how far the shape
    // reaches below that origin.
    float restY;
  };
  const std::vector<glm::vec3> cube = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                       {0.5f, 0.5f, -0.5f},   {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                       {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
  const Case cases[] = {
      {"box 2 high", [](sl::Object& o) { o.add<sl::BoxCollider>().setSize({1, 2, 1}); }, 1.0f},
      {"sphere r 0.75", [](sl::Object& o) { o.add<sl::SphereCollider>().setRadius(0.75f); }, 0.75f},
      {"upright capsule 3 long",
       [](sl::Object& o) {
         // The height includes the round ends: 3 rests at 1.5. Were it the straight part alone,
         // the origin would rest at 1.5 + 0.5 = 2.
         auto& c = o.add<sl::CapsuleCollider>();
         c.setRadius(0.5f);
         c.setHeight(3.0f);
       },
       1.5f},
      {"lying capsule", [](sl::Object& o) { o.add<sl::CapsuleCollider>().setAxis(sl::CapsuleCollider::Axis::Z); },
       0.5f},
      {"convex unit cube", [&](sl::Object& o) { o.add<sl::ConvexCollider>().setPoints(cube); }, 0.51f},
      {"box with centre offset",
       [](sl::Object& o) {
         // The box's centre sits 1 below the origin and its half height is 0.5, so the origin
         // rests at 1.5.
         auto& c = o.add<sl::BoxCollider>();
         c.setCenter({0, -1, 0});
       },
       1.5f},
      {"box under a scaled object",
       [](sl::Object& o) {
         // The object's scale stretches the default box to 3 high, giving half of that as rest
         // height.
         o.setLocalScale({1, 3, 1});
         o.add<sl::BoxCollider>();
       },
       1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.floor("floor", 0.0f);
    sl::Object& o = s.engine.create("thing");
    o.setPosition({0, 4, 0});
    c.add(o);
    // Locked rotation keeps tall shapes such as the upright capsule from tipping over, which would
    // change the height measured.
    o.add<sl::RigidBody>().setConstraints(sl::kFreezeRotation);
    s.frames(240);
    EXPECT_NEAR(o.position().y, c.restY, 0.03f);
  }
}

TEST(PhysicsBodies, MeshFloorAndCompoundBodyWithChildColliders) {
  Scene s;
  sl::Object& ground = s.engine.create("ground");
  // Both triangles are wound so that their normals point up, towards the falling body.
  ground.add<sl::MeshCollider>().setMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
                                         {0, 2, 1, 0, 3, 2});
  // A car-like body: a box on the root and two child boxes hanging below.
  sl::Object& car = s.engine.create("car");
  car.setPosition({0, 3, 0});
  car.add<sl::BoxCollider>().setSize({2, 0.5f, 4});
  sl::RigidBody& body = car.add<sl::RigidBody>();
  for (float z : {-1.5f, 1.5f}) {
    // The legs have no RigidBody of their own and are added after the car's, so their colliders
    // have to join a body that already exists.
    sl::Object& leg = s.engine.create("leg", &car);
    leg.setLocalPosition({0, -0.75f, z});
    leg.add<sl::BoxCollider>().setSize({2, 1, 0.5f});
  }
  s.frames(240);
  // Legs reach 1.25 below the body's origin.
  EXPECT_NEAR(car.position().y, 1.25f, 0.03f);
  EXPECT_NEAR(glm::dot(car.up(), glm::vec3(0, 1, 0)), 1.0f, 1e-3f);

  // Straight above a leg, but the root box is on top of it and is met first, so the hit names the
  // car.
  auto hit = s.physics.raycast({0, 10, 1.5f}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "car");
  EXPECT_EQ(hit->rigidBody, &body);
  // At y = 0.5 the ray runs under the root box, whose bottom is at 1.0, and meets a leg. The hit
  // names the child object while its rigidBody is still the parent's.
  auto legHit = s.physics.raycast({0, 0.5f, 10}, {0, 0, -1}, 20);
  ASSERT_TRUE(legHit);
  EXPECT_EQ(legHit->object->name(), "leg");
  EXPECT_EQ(legHit->rigidBody, &body);
  EXPECT_EQ(legHit->collider->attachedRigidBody(), &body);
}

// A road as the courses build it: one strip of quads, flat and then curving
// up like a ramp's foot, a crease between every pair of quads. A box
// skimming it (a low car's bumper) meets the edges between the triangles;
// those contacts must push along the surface's normal, never back against
// the motion, or the box stops dead at a crease.
TEST(PhysicsBodies, BoxSlidesUpACreasedMeshWithoutCatchingOnItsEdges) {
  Scene s;
  std::vector<glm::vec3> v;
  std::vector<uint32_t> idx;
  // Flat up to z = 20, then a parabola: at z = 30 it is 3 * (10 / 16)² = 1.17 high.
  auto height = [](float z) { return z < 20.0f ? 0.0f : 3.0f * ((z - 20.0f) / 16.0f) * ((z - 20.0f) / 16.0f); };
  // Rows fall on z = 20 exactly, where the curve begins, and end at 35. That leaves road under the
  // box's nose, which is at about 32.1 when its centre reaches 30.
  for (float z = -10.0f; z <= 36.01f; z += 1.5f) {
    const uint32_t base = static_cast<uint32_t>(v.size());
    v.push_back({-5.0f, height(z), z});
    v.push_back({5.0f, height(z), z});
    // Joins this row to the one before it, wound to face up. The first row has no predecessor, and
    // base - 2 would wrap around as unsigned.
    if (base >= 2) idx.insert(idx.end(), {base, base + 1, base - 1, base, base - 1, base - 2});
  }
  sl::Object& road = s.engine.create("road");
  road.add<sl::MeshCollider>().setMesh(v, idx);
  road.get<sl::MeshCollider>()->setFriction(0.0f);
  sl::Object& car = s.engine.create("car");
  car.setPosition({0.0f, 0.2f, 0.0f});
  car.add<sl::BoxCollider>().setSize({1.8f, 0.4f, 4.2f});
  car.get<sl::BoxCollider>()->setFriction(0.0f);
  sl::RigidBody& body = car.add<sl::RigidBody>();
  body.setMass(1400.0f);
  s.frames(30);
  body.setVelocity({0.0f, 0.0f, 20.0f});
  float slowest = 20.0f;
  // At 20 m/s the 30 m take about 90 frames; the cap of 120 ends the loop if the box gets stuck.
  for (int i = 0; i < 120 && car.position().z < 30.0f; ++i) {
    s.frames(1);
    slowest = std::min(slowest, glm::length(body.velocity()));
  }
  // Frictionless: only the climb (under 1.4 m by z = 30) takes speed.
  EXPECT_GT(car.position().z, 30.0f);
  // Energy bound: sqrt(400 - 2 * 9.81 * 1.4) is about 19.3 m/s, less 0.5 of slack. Tracking the
  // slowest speed also catches a brief snag that the final speed might hide.
  EXPECT_GT(slowest, std::sqrt(20.0f * 20.0f - 2.0f * 9.81f * 1.4f) - 0.5f);
}

TEST(PhysicsBodies, KinematicBodyFollowsItsObjectAndPushes) {
  Scene s;
  sl::RigidBody& pusher = s.ball("pusher", {-3, 0, 0});
  pusher.setKinematic(true);
  sl::RigidBody& ball = s.ball("ball", {0, 0, 0});
  ball.setUseGravity(false);
  pusher.setUseGravity(false);
  for (int i = 0; i < 60; ++i) {
    // The target is worked out from the current position, so a frame has to apply it before the
    // next is set. Sixty moves of 5/60 m take the pusher from -3 to 2.
    pusher.movePosition(pusher.object().position() + glm::vec3(5 * kDt, 0, 0));
    s.frames(1);
  }
  EXPECT_NEAR(pusher.object().position().x, 2.0f, 1e-3f);
  // Nobody sets this velocity; it follows from the moves, and it is what lets the pusher carry the
  // ball along.
  EXPECT_NEAR(pusher.velocity().x, 5.0f, 1e-2f);
  // Two radii of 0.5 keep the centres at least 1 apart, so with the pusher at 2 the ball should be
  // near 3 or beyond.
  EXPECT_GT(ball.object().position().x, 2.5f);
  EXPECT_GT(ball.velocity().x, 4.0f);
}

TEST(PhysicsBodies, MovingTheObjectTeleportsADynamicBody) {
  Scene s;
  s.floor("floor", 0.0f);
  sl::RigidBody& ball = s.ball("ball", {0, 0.5f, 0});
  ball.setVelocity({3, 0, 0});
  s.frames(10);
  // The level reset: pose from a respawn point, velocities zeroed.
  ball.object().setPosition({20, 5, -3});
  // Without this the old 3 m/s would carry the ball 0.05 m in the next step, far outside the
  // tolerance on x.
  ball.setVelocity({0, 0, 0});
  ball.setAngularVelocity({0, 0, 0});
  s.frames(1);
  EXPECT_NEAR(ball.object().position().x, 20.0f, 1e-4f);
  EXPECT_NEAR(ball.object().position().z, -3.0f, 1e-4f);
  // Looser than x and z because one step of gravity already lowers the ball by about 0.003 m.
  EXPECT_NEAR(ball.object().position().y, 5.0f, 0.01f);
}

TEST(PhysicsQueries, RaycastAndOverlapSphere) {
  Scene s;
  s.floor("floor", 0.0f);
  sl::Object& crate = s.box("crate", {3, 0.5f, 0}, {1, 1, 1});
  sl::Object& coin = s.box("coin", {0, 2, 0}, {1, 1, 1});
  coin.get<sl::BoxCollider>()->setTrigger(true);
  sl::RigidBody& ball = s.ball("ball", {-3, 0.5f, 0});

  // No frame has run yet, so queries must see objects as soon as they are placed. The direction
  // has length 2, yet the distance below is 10 in world units: it gets normalised. The coin at y =
  // 2 is passed through as a trigger.
  auto hit = s.physics.raycast({0, 10, 0}, {0, -2, 0}, 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "floor");
  EXPECT_EQ(hit->rigidBody, nullptr);
  EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
  expectNear(hit->point, {0, 0, 0}, 1e-3f);
  expectNear(hit->normal, {0, 1, 0}, 1e-4f);
  auto withTriggers = s.physics.raycast({0, 10, 0}, {0, -1, 0}, 50, sl::QueryTriggers::Collide);
  ASSERT_TRUE(withTriggers);
  EXPECT_EQ(withTriggers->object->name(), "coin");
  EXPECT_FALSE(s.physics.raycast({0, 10, 0}, {0, -1, 0}, 5));
  // The ball at x = -3 is first on this line; passing it as the ignored body lets the ray reach
  // the crate behind it.
  auto past = s.physics.raycast({-6, 0.5f, 0}, {1, 0, 0}, 50, sl::QueryTriggers::Ignore, &ball);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->object->name(), "crate");

  auto names = [](const std::vector<sl::Collider*>& cs) {
    std::vector<std::string> out;
    for (sl::Collider* c : cs) out.push_back(c->object().name());
    return out;
  };
  using V = std::vector<std::string>;
  // Compared as ordered lists, so the order of results is checked as well as their contents. The
  // sphere needs to touch a collider, not contain it: the ball's centre is about 3.04 away, its
  // surface 2.54.
  EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 0}, 3.2f)), (V{"floor", "crate", "ball"}));
  EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 0}, 3.2f, sl::QueryTriggers::Collide)),
            (V{"floor", "crate", "coin", "ball"}));
  EXPECT_EQ(names(s.physics.overlapSphere({0, 5, 0}, 1.0f)), V{});
  // Hiding takes the crate out of queries at once, with no frame in between.
  crate.setActive(false);
  EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 0}, 3.2f)), (V{"floor", "ball"}));
}

TEST(PhysicsQueries, SphereCastStopsWhereTheSphereTouches) {
  Scene s;
  s.box("wall", {0, 1, 5}, {4, 2, 1});  // near face at z = 4.5
  sl::Object& gate = s.box("gate", {0, 1, 2}, {4, 2, 0.2f});
  gate.get<sl::BoxCollider>()->setTrigger(true);
  sl::RigidBody& ball = s.ball("ball", {0, 1, 3});

  // A ray slips past the ball's edge; a sphere of 0.5 does not.
  auto hit = s.physics.sphereCast({0.6f, 1, 0}, {0, 0, 2}, 0.5f, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "ball");
  auto statics = s.physics.sphereCast({0.6f, 1, 0}, {0, 0, 1}, 0.5f, 20, sl::QueryTriggers::Ignore,
                                      sl::QueryBodies::StaticOnly);
  ASSERT_TRUE(statics);
  EXPECT_EQ(statics->object->name(), "wall");
  // The distance is the travel of the sphere's centre: it stops one radius short of the face, at
  // 4.5 - 0.5 = 4.0.
  EXPECT_NEAR(statics->distance, 4.0f, 0.02f);
  EXPECT_EQ(statics->rigidBody, nullptr);
  auto skipping = s.physics.sphereCast({0.6f, 1, 0}, {0, 0, 1}, 0.5f, 20, sl::QueryTriggers::Ignore,
                                       sl::QueryBodies::All, &ball);
  ASSERT_TRUE(skipping);
  EXPECT_EQ(skipping->object->name(), "wall");
  auto withTriggers = s.physics.sphereCast({0.6f, 1, 0}, {0, 0, 1}, 0.5f, 20, sl::QueryTriggers::Collide);
  ASSERT_TRUE(withTriggers);
  EXPECT_EQ(withTriggers->object->name(), "gate");
  // The wall is touched only after 4.0, so a sweep of 3.0 ends before it.
  EXPECT_FALSE(s.physics.sphereCast({0.6f, 1, 0}, {0, 0, 1}, 0.5f, 3.0f, sl::QueryTriggers::Ignore,
                                    sl::QueryBodies::StaticOnly));
  // A zero radius here and a zero direction below yield no hit, although the ball and the wall
  // stand in the way.
  EXPECT_FALSE(s.physics.sphereCast({0, 1, 0}, {0, 0, 1}, 0.0f, 20));
  EXPECT_FALSE(s.physics.sphereCast({0, 1, 0}, {0, 0, 0}, 0.5f, 20));
}

// A mesh placed and turned in the world (a quad stood up as a wall facing
// -z at z = 10, 4 wide, reaching y = 4) meets a sweep where its surface is.
TEST(PhysicsQueries, SphereCastMeetsAPlacedMeshWhereItStands) {
  Scene s;
  sl::Object& wall = s.engine.create("wall");
  wall.setPosition({0, 2, 10});
  // Turns local +Z into world +Y and the upward normal into -Z, so the quad's edge at local z = 2
  // becomes the top at y = 2 + 2 = 4.
  wall.setRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
  wall.add<sl::MeshCollider>().setMesh({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}, {0, 2, 1, 0, 3, 2});
  struct Case {
    const char* what;
    glm::vec3 from, dir;
    float maxDistance;
    float distance;  // < 0: no hit
  };
  // On the slant the centre must reach z = 9.5, so 5.5 / 0.8 = 6.875. At y = 4.4 it is 0.4 above
  // the edge and touches sqrt(0.25 - 0.16) = 0.3 before the wall, at 9.7. From above, 0.3 off the
  // edge, it stops 0.4 over it: 8 - 4.4 = 3.6.
  const Case cases[] = {
      {"straight at its face", {0, 2, 0}, {0, 0, 1}, 20, 9.5f},
      {"at a slant", {-3, 2, 4}, {0.6f, 0, 0.8f}, 20, 5.5f / 0.8f},
      {"over its top, clear by 0.1", {0, 4.6f, 0}, {0, 0, 1}, 20, -1},
      {"over its top, grazing it", {0, 4.4f, 0}, {0, 0, 1}, 20, 9.7f},
      {"beside it, along its face", {0, 2, 9.4f}, {1, 0, 0}, 20, -1},
      {"stopping short", {0, 2, 0}, {0, 0, 1}, 9.0f, -1},
      {"onto its top edge from above", {0, 8, 10.3f}, {0, -1, 0}, 20, 3.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto hit = s.physics.sphereCast(c.from, c.dir, 0.5f, c.maxDistance);
    if (c.distance < 0) {
      // The message is evaluated only when the check fails, that is when there is a hit to read
      // the distance from.
      EXPECT_FALSE(hit) << hit->distance;
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &wall);
    EXPECT_NEAR(hit->distance, c.distance, 0.05f);
  }
}

TEST(PhysicsBadInput, LoggedAndRecovered) {
  Scene s;
  sl::LogCapture log;
  sl::Object& o = s.engine.create("mesh");
  // Seven indices leave one over, and the second triangle uses vertex 7 of 3. Each fault has its
  // own message, checked below.
  o.add<sl::MeshCollider>().setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0, 1, 7, 1});
  sl::Object& empty = s.engine.create("empty");
  empty.add<sl::ConvexCollider>();
  s.ball("ball", {0, 1, 0}).setVelocity({std::nanf(""), 0, 0});
  o.get<sl::MeshCollider>()->setCenter({0, std::numeric_limits<float>::infinity(), 0});
  // Lets the bad values meet real steps, so the test covers the simulation surviving them as well
  // as the messages.
  s.frames(2);
  EXPECT_TRUE(log.contains("not a multiple of 3"));
  EXPECT_TRUE(log.contains("1 triangles index past the vertices"));
  EXPECT_TRUE(log.contains("has no points"));
  EXPECT_TRUE(log.contains("non-finite velocity"));
  EXPECT_TRUE(log.contains("bad center"));
  EXPECT_TRUE(std::isfinite(s.engine.findAnyByName("ball")->position().x));
}

TEST(PhysicsWorldLifetime, BuiltBeforeTheWorldAndTornDownInAnyOrder) {
  sl::Engine e;
  sl::Object& floor = e.create("floor");
  floor.setPosition({0, -0.5f, 0});
  floor.add<sl::BoxCollider>().setSize({10, 1, 10});
  sl::Object& b = e.create("ball");
  b.setPosition({0, 3, 0});
  b.add<sl::SphereCollider>();
  b.add<sl::RigidBody>();
  // The objects already exist here, so installing the world has to pick up their colliders and
  // body; otherwise the ball would stay at y = 3.
  sl::PhysicsWorld::install(e);
  for (int i = 0; i < 180; ++i) e.frame(kDt);
  EXPECT_NEAR(b.position().y, 0.5f, 0.03f);
  // The engine destroys objects first, then the world it owns.
}

}  // namespace
