#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "vehicle/vehicle_fixture.h"

using namespace vehicle_test;

namespace {

float headingDegrees(const sl::Object& o) {
  glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Leaves plausible floats in the stack below the caller, where a wheel's
// settings are put together before they are copied into the car.
[[gnu::noinline]] void dirtyStack() {
  volatile float junk[16384];
  for (volatile float& f : junk) f = 1.0e22f;
}

}  // namespace

// Every vehicle gets to its stated top speed on the flat, and no further;
// a higher speed stat is a faster car.
TEST(VehicleDriving, EachVehicleReachesItsStatedTopSpeed) {
  std::map<int, float> topBySpeedStat;
  for (const game::VehicleModel& model : game::vehicleModels()) {
    Track t;
    sl::VehicleController& car = t.spawn(model.name);
    t.drive(car, {1.0f, 0.0f, 0.0f}, 20.0);
    const float stated = car.tuning().topSpeedKmh;
    EXPECT_GE(car.speedKmh(), 0.95f * stated) << model.name;
    EXPECT_LE(car.speedKmh(), 1.01f * stated) << model.name;
    EXPECT_GT(car.object().up().y, 0.99f) << model.name;
    EXPECT_LT(std::abs(car.object().position().x), 1.0f) << model.name << " drifts off a straight line";
    topBySpeedStat[model.stats.speed] = car.speedKmh();
  }
  float last = 0.0f;
  for (auto& [stat, top] : topBySpeedStat) {
    EXPECT_GT(top, last) << "speed stat " << stat;
    last = top;
  }
}

TEST(VehicleDriving, StatsMapToParametersMonotonically) {
  const sl::VehicleTuning low = sl::VehicleTuning::fromStats({10, 10, 10, 10});
  const sl::VehicleTuning high = sl::VehicleTuning::fromStats({90, 90, 90, 90});
  EXPECT_GT(high.topSpeedKmh, low.topSpeedKmh);
  EXPECT_GT(high.peakAcceleration, low.peakAcceleration);
  EXPECT_GT(high.lowSpeedSteerDegrees, low.lowSpeedSteerDegrees);
  EXPECT_GT(high.highSpeedSteerDegrees, low.highSpeedSteerDegrees);
  EXPECT_GT(high.tyreGrip, low.tyreGrip);
  // Out-of-range stats are held to 0..100.
  EXPECT_EQ(sl::VehicleTuning::fromStats({500, 0, 0, 0}).topSpeedKmh, sl::VehicleTuning::fromStats({100, 0, 0, 0}).topSpeedKmh);
}

// The brake button also drops the handbrake input to 0 (the level does
// that): the car still stops straight.
TEST(VehicleDriving, BrakesToRestInAStraightLine) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  t.drive(car, {1.0f, 0.0f, 0.0f}, 10.0);
  ASSERT_GT(car.speedKmh(), 90.0f);
  const float heading = headingDegrees(car.object());
  car.setHandbrake(0.0f);
  double stopped = 0.0;
  while (car.forwardSpeed() > 0.2f && stopped < 6.0) {
    t.drive(car, {0.0f, 1.0f, 0.0f}, kDt);
    stopped += kDt;
  }
  EXPECT_LT(stopped, 3.5) << "from " << 90 << "+ km/h";
  EXPECT_NEAR(headingDegrees(car.object()), heading, 5.0f);
  EXPECT_GT(car.object().up().y, 0.99f);
  // Held further, the brake reverses.
  t.drive(car, {0.0f, 1.0f, 0.0f}, 2.0);
  EXPECT_LT(car.forwardSpeed(), -1.0f);
  EXPECT_EQ(car.gear(), -1);
}

TEST(VehicleDriving, HandbrakeIsRearGripAndNoBrake) {
  {
    Track t;
    sl::VehicleController& car = t.spawn(firstVehicle());
    // The level's ramp: 0, then +0.25 per frame, lands on exactly 1.
    car.setHandbrake(0.0f);
    for (int i = 0; i < 4; ++i) car.setHandbrake(car.handbrake() + 0.25f);
    EXPECT_EQ(car.handbrake(), 1.0f);
    car.setHandbrake(1.3f);
    EXPECT_EQ(car.handbrake(), 1.0f);
    car.setHandbrake(-2.0f);
    EXPECT_EQ(car.handbrake(), 0.0f);
  }

  // Same run twice: a hard turn at speed, once with full rear grip, once
  // loosened. Loosened slides more (a bigger angle between nose and path)
  // but does not spin, and does not slow the car on a straight.
  auto run = [](float handbrake, bool turn) {
    Track t;
    sl::VehicleController& car = t.spawn(firstVehicle());
    t.drive(car, {1.0f, 0.0f, 0.0f}, 6.0);
    float slip = 0.0f;
    for (int i = 0; i < 90; ++i) {
      car.setHandbrake(handbrake);
      car.feed({1.0f, 0.0f, turn ? 1.0f : 0.0f});
      t.frames(1);
      glm::vec3 v = car.object().get<sl::RigidBody>()->velocity();
      glm::vec3 f = car.object().forward();
      float cosA = glm::dot(glm::normalize(glm::vec2(v.x, v.z)), glm::normalize(glm::vec2(f.x, f.z)));
      slip = std::max(slip, glm::degrees(std::acos(std::clamp(cosA, -1.0f, 1.0f))));
    }
    return std::pair{slip, car.speedKmh()};
  };
  auto [gripSlip, gripSpeed] = run(1.0f, true);
  auto [looseSlip, looseSpeed] = run(0.0f, true);
  EXPECT_GT(looseSlip, gripSlip + 1.0f);
  EXPECT_LT(looseSlip, 60.0f);
  EXPECT_GT(looseSpeed, 0.5f * gripSpeed) << "a slide, not a spin";
  EXPECT_NEAR(run(0.0f, false).second, run(1.0f, false).second, 2.0f);
}

TEST(VehicleDriving, SteerRightTurnsTowardsPlusX) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  t.drive(car, {0.6f, 0.0f, 1.0f}, 2.0);
  EXPECT_GT(car.object().position().x, 0.5f);
  EXPECT_GT(headingDegrees(car.object()), 10.0f);
  // The front wheels show the lock; every wheel shows the spin.
  sl::Object* fl = car.wheel(0);
  sl::Object* rl = car.wheel(2);
  glm::quat bodyToFront = glm::inverse(car.object().rotation()) * fl->rotation();
  glm::vec3 frontAxle = bodyToFront * glm::vec3(1, 0, 0);
  EXPECT_GT(std::abs(frontAxle.z), 0.05f) << "front wheel not steered";
  glm::vec3 rearAxle = glm::inverse(car.object().rotation()) * rl->rotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(rearAxle.z, 0.0f, 1e-3f) << "rear wheel steered";
  EXPECT_NEAR(std::abs(glm::dot(glm::inverse(car.object().rotation()) * rl->rotation() * glm::vec3(0, 1, 0),
                                glm::vec3(0, 1, 0))), 1.0f, 0.5f);
}

TEST(VehicleDriving, SpeedIsBodySpeedTimesThreePointSix) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  sl::RigidBody& body = *car.object().get<sl::RigidBody>();
  for (int i = 0; i < 5; ++i) {
    t.drive(car, {1.0f, 0.0f, 0.3f}, 1.0);
    EXPECT_FLOAT_EQ(car.speedKmh(), body.speed() * 3.6f);
  }
  EXPECT_GT(car.speedKmh(), 30.0f);
}

// Keys, the gamepad axes and fed input all count only while input is on;
// with it off the car brakes itself to rest.
TEST(VehicleDriving, InputDisabledMeansNoThrottle) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  car.setInputEnabled(false);
  t.engine.input().keyDown("Up");
  t.engine.input().setGamepadAxis("Vertical", 1.0f);
  t.drive(car, {1.0f, 0.0f, 1.0f}, 3.0);
  EXPECT_LT(car.speedKmh(), 1.0f);
  EXPECT_EQ(car.lastInput().gas, 0.0f);

  car.setInputEnabled(true);
  t.engine.input().setGamepadAxis("Vertical", 0.0f);
  t.seconds(3.0);  // the Up key alone
  EXPECT_GT(car.forwardSpeed(), 10.0f);
  t.engine.input().keyUp("Up");

  car.setInputEnabled(false);
  t.seconds(8.0);
  EXPECT_LT(car.speedKmh(), 1.0f);
}

TEST(VehicleDriving, StopEngineCutsTheDrive) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  car.stopEngine();
  t.drive(car, {1.0f, 0.0f, 0.0f}, 2.0);
  EXPECT_LT(car.speedKmh(), 1.0f);
  EXPECT_EQ(car.rpm(), 0.0f);
  car.startEngine();
  t.drive(car, {1.0f, 0.0f, 0.0f}, 2.0);
  EXPECT_GT(car.speedKmh(), 10.0f);
  EXPECT_GT(car.rpm(), 0.0f);
}

TEST(VehicleDriving, EveryVehicleLandsFromOneMetreAndStaysUpright) {
  for (const game::VehicleModel& model : game::vehicleModels()) {
    Track t;
    sl::VehicleController& car = t.spawn(model.name, {0.0f, 1.0f, 0.0f});
    t.seconds(3.0);
    EXPECT_GT(car.object().up().y, 0.995f) << model.name;
    EXPECT_EQ(car.wheelsOnGround(), 4) << model.name;
    EXPECT_NEAR(car.object().position().y, 0.0f, 0.05f) << model.name;
    EXPECT_LT(car.speedKmh(), 1.0f) << model.name;
  }
}

TEST(VehicleDriving, SpawnedOnTheGroundItStandsStill) {
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle(), {5.0f, 0.0f, 5.0f});
  for (int i = 0; i < 60; ++i) {
    t.frames(1);
    ASSERT_LT(car.speedKmh(), 5.0f) << "frame " << i;  // the level clock would start
  }
  EXPECT_LT(car.speedKmh(), 1.0f);
  EXPECT_NEAR(car.object().position().x, 5.0f, 0.01f);
}

// Before its first physics step a car shows its wheels where putBack (which
// sets every suspension to rest) puts them, not where stale memory would.
TEST(VehicleDriving, WheelsOfAFreshCarHangAtRest) {
  Track t;
  for (const auto& model : game::vehicleModels()) {
    dirtyStack();
    sl::VehicleController& car = t.spawn(model.name, {0.0f, 0.5f, 0.0f});
    std::vector<glm::vec3> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(car.wheel(i)->position());
    car.putBack(car.object().position(), car.object().rotation());
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(glm::distance(fresh[static_cast<size_t>(i)], car.wheel(i)->position()), 0.0f, 1e-4f)
          << model.name << " wheel " << i;
    }
  }
}

TEST(VehicleDriving, FlippedCarIsPutBackOnItsWheels) {
  Track t;
  // On its roof, a few centimetres up.
  sl::VehicleController& car = t.spawn(firstVehicle(), {0.0f, 1.75f, 0.0f},
                                       glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));
  t.seconds(1.0);
  ASSERT_TRUE(car.isFlipped());
  t.seconds(car.recoverAfterSeconds + 2.0);
  EXPECT_FALSE(car.isFlipped());
  EXPECT_GT(car.object().up().y, 0.99f);
  EXPECT_EQ(car.wheelsOnGround(), 4);

  t.drive(car, {1.0f, 0.0f, 0.0f}, 2.0);
  const glm::quat west = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0, 1, 0));
  car.putBack({20.0f, 0.0f, 30.0f}, west);
  t.seconds(1.0);
  EXPECT_LT(car.speedKmh(), 1.0f);
  EXPECT_NEAR(glm::length(car.object().position() - glm::vec3(20.0f, 0.0f, 30.0f)), 0.0f, 0.05f);
  EXPECT_NEAR(car.object().forward().x, -1.0f, 0.01f);
}

namespace {

// Grass beside the road: the same car on the same gas is slower there but
// still drivable; a bad surface value is refused with a log line.
TEST(VehicleDriving, GrassSlowsTheCarAndStaysDrivable) {
  auto run = [](const sl::Surface& surface) {
    vehicle_test::Track t;
    t.floor.get<sl::MeshCollider>()->setSurface(surface);
    sl::VehicleController& car = t.spawn(vehicle_test::firstVehicle());
    t.frames(30);
    t.drive(car, {1.0f, 0.0f, 0.0f}, 3.0);
    return car.speedKmh();
  };
  const float road = run({});
  const float grass = run({0.7f, 3.0f});
  EXPECT_GT(road, 30.0f);
  EXPECT_LT(grass, road * 0.85f) << "grass should cost speed";
  EXPECT_GT(grass, 10.0f) << "grass stays drivable";
  sl::LogCapture log;
  vehicle_test::Track t;
  t.floor.get<sl::MeshCollider>()->setSurface({-1.0f, 0.0f});
  EXPECT_TRUE(log.contains("surface"));
  EXPECT_FLOAT_EQ(t.floor.get<sl::MeshCollider>()->surface().grip, 1.0f);
}

}  // namespace
