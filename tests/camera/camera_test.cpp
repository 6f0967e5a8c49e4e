/*
 * Checks camera projection against hand-worked points, then the camera's settings, then a follow
 * camera run frame by frame behind a target. Screen points have their origin at the bottom left,
 * with depth along the view direction as z. An unturned camera looks along +Z with +X to the
 * right, and starts with a 1280x720 viewport and a 60 degree field of view. The follow tests place
 * a car, run frames and compare where the camera ends up; the last adds a physics world so that
 * walls can block the view.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/vehicle/follow_camera.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// Compares each axis on its own, so a failure names the axis that is off. A tolerance of 0 demands
// equality.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CameraProjection, WorldToScreenOfKnownPoints) {
  sl::Engine e;
  sl::Object& o = e.create("cam");
  sl::Camera& cam = o.add<sl::Camera>();
  const float up = 10.0f * std::tan(glm::radians(30.0f));  // top edge at 10 m, 60° fov
  // The field of view is vertical, so the width follows from the aspect ratio: up is about 5.77 m
  // and side about 10.26 m.
  const float side = up * 1280.0f / 720.0f;
  struct Case {
    const char* name;
    glm::vec3 world;
    glm::vec3 screen;
  };
  const Case cases[] = {
      {"centre", {0, 0, 10}, {640, 360, 10}},
      {"top edge", {0, up, 10}, {640, 720, 10}},
      {"bottom edge", {0, -up, 10}, {640, 0, 10}},
      {"right edge (+X is right)", {side, 0, 10}, {1280, 360, 10}},
      {"left half way", {-side / 2, 0, 10}, {320, 360, 10}},
      {"twice as far, half as high", {0, up, 20}, {640, 540, 20}},
  };
  // Each point goes to the screen and back, with z carrying the depth that the way back needs. At
  // 20 m the half height is 11.55 m, so 5.77 m lies half way up: 360 + 180 = 540.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(cam.worldToScreenPoint(c.world), c.screen, 1e-2f);
    expectNear(cam.screenToWorldPoint(c.screen), c.world, 1e-3f);
  }
  EXPECT_LT(cam.worldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";

  // Turned to look along +X from (1, 2, 3), on a 800x600 viewport at 90°.
  o.setPosition({1, 2, 3});
  o.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  cam.setViewportSize(800, 600);
  cam.setFieldOfView(90);
  expectNear(cam.worldToScreenPoint({11, 2, 3}), {400, 300, 10}, 1e-2f);
  // At 90 degrees the half height equals the distance, so 10 m up at 10 m ahead is the top edge.
  expectNear(cam.worldToScreenPoint({11, 12, 3}), {400, 600, 10}, 1e-2f);
  // Right of a camera facing +X is -Z.
  EXPECT_GT(cam.worldToScreenPoint({11, 2, -1}).x, 400.0f);

  sl::Ray ray = cam.screenPointToRay({400, 300});
  expectNear(ray.direction, {1, 0, 0}, 1e-5f);
  // The ray begins on the near plane, not at the camera's own position.
  expectNear(ray.origin, {1 + cam.nearClip(), 2, 3}, 1e-5f);
  sl::Ray corner = cam.screenPointToRay({800, 600});
  glm::vec3 through = corner.point(10.0f);
  // Points along one ray share a pixel, so projecting any of them must give the corner back.
  glm::vec3 s = cam.worldToScreenPoint(through);
  EXPECT_NEAR(s.x, 800, 1e-2f);
  EXPECT_NEAR(s.y, 600, 1e-2f);
}

TEST(CameraProjection, MatricesAgreeWithTheProjection) {
  sl::Engine e;
  sl::Object& o = e.create("cam");
  o.setPosition({4, 1, -2});
  o.setEuler({10, 30, 5});
  sl::Camera& cam = o.add<sl::Camera>();
  glm::vec3 p(6, 2, 8);
  glm::vec4 clip = cam.projectionMatrix() * cam.viewMatrix() * glm::vec4(p, 1);
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  glm::vec3 s = cam.worldToScreenPoint(p);
  // Clip coordinates run from -1 to 1, so adding 1 and multiplying by half the viewport gives
  // pixels.
  EXPECT_NEAR(s.x, (ndc.x + 1) * 640, 1e-2f);
  EXPECT_NEAR(s.y, (ndc.y + 1) * 360, 1e-2f);
  EXPECT_GT(ndc.z, -1.0f);
  EXPECT_LT(ndc.z, 1.0f);
  // Screen z is the distance along the forward axis, neither the normalised depth nor the
  // straight-line distance.
  EXPECT_NEAR(s.z, glm::dot(p - o.position(), o.forward()), 1e-4f);
}

TEST(CameraSettings, FieldOfViewClipsAndMainCamera) {
  sl::Engine e;
  sl::Object& a = e.create("a");
  sl::Object& b = e.create("b");
  sl::Camera& ca = a.add<sl::Camera>();
  sl::Camera& cb = b.add<sl::Camera>();
  EXPECT_EQ(ca.fieldOfView(), 60.0f);
  EXPECT_EQ(sl::Camera::main(), nullptr);
  b.setTag("MainCamera");
  EXPECT_EQ(sl::Camera::main(), &cb);
  // A disabled camera is passed over although its object keeps the tag, so the tag on the other
  // object decides below.
  cb.setEnabled(false);
  EXPECT_EQ(sl::Camera::main(), nullptr);
  a.setTag("MainCamera");
  EXPECT_EQ(sl::Camera::main(), &ca);

  sl::LogCapture log;
  ca.setFieldOfView(250);
  EXPECT_EQ(ca.fieldOfView(), 179.0f);
  // Too wide an angle is clamped, but NaN is refused and leaves the clamped 179.
  ca.setFieldOfView(std::nanf(""));
  EXPECT_EQ(ca.fieldOfView(), 179.0f);
  // A near plane beyond the far one is refused, as is a viewport with a zero side; both keep their
  // earlier values.
  ca.setClipPlanes(5, 1);
  ca.setViewportSize(0, 720);
  EXPECT_EQ(ca.nearClip(), 0.3f);
  EXPECT_EQ(ca.viewportSize(), glm::ivec2(1280, 720));
  // The four bad calls leave exactly three log lines between them.
  EXPECT_EQ(log.lines().size(), 3u);
}

// Drives a target along a straight line.
struct Driver : sl::Component {
  glm::vec3 velocity{0.0f};
  // Scaling by the frame time makes velocity metres per second: 12 m/s is 0.2 m in a 1/60 s frame.
  void update() override { object().translate(velocity * clock().deltaTime()); }
};

// Degrees about Y, with 0 along +Z and 90 along +X. The result jumps between 180 and -180, which
// the turning test has to allow for.
float headingOf(const glm::vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

TEST(FollowCamera, SettlesBehindAMovingTargetAndLooksAtIt) {
  sl::Engine e;
  sl::Object& car = e.create("car");
  car.setPosition({0, 1, 0});
  car.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));  // facing +X
  car.add<Driver>().velocity = {12, 0, 0};
  sl::Object& cam = e.create("cam");
  cam.setPosition({0, 20, -30});
  auto& follow = cam.add<sl::FollowCamera>();
  follow.setTarget(&car);
  for (int i = 0; i < 300; ++i) e.frame(kDt);
  // After five seconds the car is near x = 60 and the camera near x = 50, 5 m higher. The 1 cm
  // tolerance also shows that it does not trail behind a car in steady motion.
  expectNear(cam.position(), car.position() + glm::vec3(-10, 5, 0), 1e-2f);
  EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(car.position() - cam.position())), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(cam.right(), glm::vec3(0, 0, -1)), 1.0f, 1e-4f) << "no roll";
}

TEST(FollowCamera, SamePathAtAnyFrameRateAndTurnsTheShortWay) {
  // The car faces -170°; the camera starts behind a car facing +170°.
  auto run = [](double dt, int frames, std::vector<float>* headings) {
    sl::Engine e;
    sl::Object& car = e.create("car");
    car.setRotation(glm::angleAxis(glm::radians(-170.0f), glm::vec3(0, 1, 0)));
    sl::Object& cam = e.create("cam");
    float start = glm::radians(170.0f);
    // Ten metres behind a car at the origin facing 170 degrees, about (-1.74, 0, 9.85).
    cam.setPosition(glm::vec3(0, 0, 0) - glm::vec3(std::sin(start), 0, std::cos(start)) * 10.0f);
    cam.lookAt({0, 0, 0});
    cam.add<sl::FollowCamera>().setTarget(&car);
    for (int i = 0; i < frames; ++i) {
      e.frame(dt);
      // The car sits at the origin, so the negated camera position points from the camera to the
      // car.
      if (headings) headings->push_back(headingOf(-cam.position()));
    }
    return cam.position();
  };
  std::vector<float> headings;
  // Both runs last one second. They agree to a millimetre only if the smoothing depends on elapsed
  // time and not on the number of frames.
  glm::vec3 at30 = run(1.0 / 30, 30, nullptr);
  glm::vec3 at120 = run(1.0 / 120, 120, &headings);
  expectNear(at30, at120, 1e-3f);
  // The short way is 20 degrees across the 180 degree seam, where the heading's size stays at 170
  // or more; the long way would pass through 0.
  for (float h : headings) EXPECT_GT(std::abs(h), 165.0f) << "went the long way round";
  // The remainder wraps the difference into -180 to 180, so a heading of 179 counts as 11 degrees
  // from -170 and not 349.
  EXPECT_LT(std::abs(std::remainder(headings.back() - -170.0f, 360.0f)), 2.0f);
}

TEST(FollowCamera, WithoutTargetOrAfterItIsGoneStaysPut) {
  sl::Engine e;
  sl::Object& cam = e.create("cam");
  cam.setPosition({1, 2, 3});
  auto& follow = cam.add<sl::FollowCamera>();
  e.frame(kDt);
  expectNear(cam.position(), {1, 2, 3}, 0);
  sl::Object& car = e.create("car");
  follow.setTarget(&car);
  e.frame(kDt);
  EXPECT_NE(cam.position(), glm::vec3(1, 2, 3));
  e.destroy(car);
  e.frame(kDt);  // gone at the end of this frame
  // Taken only after the frame that removes the car, since the car was still there during that
  // frame.
  glm::vec3 there = cam.position();
  e.frame(kDt);
  e.frame(kDt);
  EXPECT_EQ(follow.target(), nullptr);
  expectNear(cam.position(), there, 1e-3f);
}

TEST(FollowCamera, AClearLineStandsItInFrontOfWallsAndEasesBackOut) {
  sl::Engine e;
  sl::PhysicsWorld& world = sl::PhysicsWorld::install(e);
  sl::Object& car = e.create("car");
  car.setPosition({0, 1, 0});
  car.add<sl::BoxCollider>().setSize({2, 1, 4});
  // Kinematic, so gravity does not pull the car down. Its own collider must not count as something
  // in the way, or the camera would end up closer than the wall requires.
  car.add<sl::RigidBody>().setKinematic(true);
  // A wall 6 m behind the car, between it and the wanted spot at z = -10.
  sl::Object& wall = e.create("wall");
  wall.setPosition({0, 3, -6});
  wall.add<sl::BoxCollider>().setSize({20, 10, 1});
  sl::Object& cam = e.create("cam");
  cam.setPosition({0, 6, -10});
  auto& follow = cam.add<sl::FollowCamera>();
  follow.clearance = 0.4f;
  follow.setTarget(&car);
  for (int i = 0; i < 60; ++i) {
    e.frame(kDt);
    // The probe is slightly smaller than the 0.4 m clearance, so a camera just touching the wall
    // does not count as inside it.
    ASSERT_TRUE(world.overlapSphere(cam.position(), 0.35f).empty()) << "frame " << i << " inside the wall";
    // The camera starts behind the wall, where the overlap check alone would also pass; this makes
    // sure it is on the car's side.
    EXPECT_GT(cam.position().z, -5.5f) << "frame " << i;
  }
  // The wall's near face is at -6 + 0.5 = -5.5, and the 0.4 m clearance brings the camera to -5.1.
  EXPECT_NEAR(cam.position().z, -5.1f, 0.15f);  // the sphere touching the wall
  EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(car.position() - cam.position())), 1.0f, 1e-4f);
  // The wall goes: the camera eases back, no jump in one frame.
  wall.setActive(false);
  float z = cam.position().z;
  for (int i = 0; i < 240; ++i) {
    e.frame(kDt);
    // The way back is about 4.9 m, so a snap to the wanted spot would break this limit at once.
    EXPECT_LT(z - cam.position().z, 0.5f) << "jumped back at frame " << i;
    z = cam.position().z;
  }
  expectNear(cam.position(), {0, 6, -10}, 0.05f);
  // Without clearance the same wall is ignored, as before.
  wall.setActive(true);
  // Zero turns the wall check off, so the camera may stand behind the wall again.
  follow.clearance = 0.0f;
  e.frame(kDt);
  expectNear(cam.position(), {0, 6, -10}, 0.05f);
}

}  // namespace
