/*
 * Checks how the on-screen controls turn buttons, a wheel, tilt and the Space key into input for a
 * car on the test track. The fixture spawns a car, builds the widgets under one screen object and
 * wires them into the touch controls; a test then holds a widget, runs frames and reads what the
 * controls or the car report. Control mode and tilt sensitivity are static settings shared by the
 * cars, so they have to be put back after use.
 */
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/vehicle/touch_controls.h"
#include "game/progress/pref_keys.h"
#include "vehicle/vehicle_fixture.h"

using namespace vehicle_test;

namespace {

struct Controls : ::testing::Test {
  // The order of the members matters: the track's engine creates the rest, and place() parents the
  // anchors to screen, so both must exist first.
  Track t;
  sl::VehicleController& car = t.spawn(firstVehicle());
  sl::Object& screen = t.engine.create("AllControls");
  sl::TouchControls& touch = screen.add<sl::TouchControls>();
  sl::Object& leftAnchor = place("BrakeLeft", {150.0f, 600.0f});
  sl::Object& rightAnchor = place("BrakeRight", {1130.0f, 600.0f});

  Controls() {
    touch.gas = &button("Gas", {1100.0f, 600.0f});
    touch.brake = &button("Brake", {640.0f, 360.0f});
    touch.steerLeft = &button("SteerLeft", {100.0f, 600.0f});
    touch.steerRight = &button("SteerRight", {300.0f, 600.0f});
    touch.brakeLeftAnchor = &leftAnchor;
    touch.brakeRightAnchor = &rightAnchor;
    game::useStoredControlDirection(touch);
    sl::VehicleController::setControlMode(sl::ControlMode::TouchButtons);
  }
  // The mode would otherwise carry over into the next test, even when an assertion ends this one
  // early.
  ~Controls() override { sl::VehicleController::setControlMode(sl::ControlMode::TouchButtons); }

  sl::Object& place(const char* name, glm::vec2 at) {
    sl::Object& o = t.engine.create(name, &screen);
    o.setPosition({at, 0.0f});
    return o;
  }
  sl::Button& button(const char* name, glm::vec2 at) { return place(name, at).add<sl::Button>(); }
  glm::vec2 brakeAt() const { return glm::vec2(touch.brake->object().position()); }
};

}  // namespace

TEST_F(Controls, BrakeButtonFollowsTheStoredSideInTouchButtonMode) {
  struct Case {
    int stored;
    glm::vec2 expected;
  };
  // Read before a frame has run, while the button is still where the constructor put it, at
  // neither anchor.
  const glm::vec2 start = brakeAt();
  const glm::vec2 left(leftAnchor.position()), right(rightAnchor.position());
  // Values other than 0 and 1 leave the button where the last good one put it.
  const Case cases[] = {{7, start}, {0, left}, {1, right}, {7, right}, {-1, right}, {0, left}, {-1, left}};
  for (const Case& c : cases) {
    sl::prefs().setInt(game::keys::ControlDirection, c.stored);
    t.frames(1);
    EXPECT_EQ(brakeAt(), c.expected) << "stored " << c.stored;
  }
  // Other modes leave the layout alone.
  sl::VehicleController::setControlMode(sl::ControlMode::Tilt);
  // In TouchButtons mode a stored 1 would move the button right; the last case left it on the
  // left, where it has to stay.
  sl::prefs().setInt(game::keys::ControlDirection, 1);
  t.frames(1);
  EXPECT_EQ(brakeAt(), left);
}

TEST_F(Controls, GasIsHeldByTheButtonOrByCode) {
  touch.setPressing(true);
  EXPECT_TRUE(touch.pressing());
  t.seconds(2.0);
  EXPECT_GT(car.forwardSpeed(), 5.0f);

  // Code letting go never lifts a finger.
  ASSERT_TRUE(touch.gas->press());
  // The gas counts as pressed while either the code or the button holds it, so clearing the code's
  // hold leaves the button's in force.
  touch.setPressing(false);
  EXPECT_TRUE(touch.pressing());
  touch.gas->release();
  EXPECT_FALSE(touch.pressing());
  t.seconds(0.5);
  EXPECT_EQ(car.lastInput().gas, 0.0f);
}

TEST_F(Controls, SteeringComesFromTheModesWidget) {
  auto& wheel = place("Wheel", {200.0f, 500.0f}).add<sl::SteeringWheel>();
  touch.steeringWheel = &wheel;
  // Held through the mode changes below, so the zeros in the wheel and tilt modes show that the
  // arrow is ignored there.
  ASSERT_TRUE(touch.steerRight->press());
  EXPECT_EQ(touch.steerInput(), 1.0f);
  sl::VehicleController::setControlMode(sl::ControlMode::SteeringWheel);
  EXPECT_EQ(touch.steerInput(), 0.0f);  // the wheel is straight
  sl::VehicleController::setControlMode(sl::ControlMode::Tilt);
  EXPECT_EQ(touch.steerInput(), 0.0f);
  touch.steerRight->release();

  // Tilt steers through the controller, scaled by the shared sensitivity.
  t.engine.input().setTilt({0.25f, -1.0f, 0.0f});
  sl::VehicleController::setTiltSensitivity(2.0f);
  t.frames(2);
  // Sideways tilt times sensitivity: 0.25 * 2 = 0.5.
  EXPECT_FLOAT_EQ(car.lastInput().steer, 0.5f);
  // The fixture's destructor resets only the control mode, so the sensitivity is put back here.
  sl::VehicleController::setTiltSensitivity(1.0f);
}

TEST_F(Controls, SpaceActsAsTheBrakeButton) {
  int presses = 0, releases = 0;
  touch.brake->addOnPress([&] { ++presses; });
  touch.brake->addOnRelease([&] { ++releases; });
  t.engine.input().keyDown("Space");
  t.frames(2);
  EXPECT_TRUE(touch.brake->pressed());
  EXPECT_EQ(car.lastInput().brake, 1.0f);
  t.engine.input().keyUp("Space");
  t.frames(2);
  EXPECT_FALSE(touch.brake->pressed());
  // The key was down for two frames, yet holding it must press the button just once.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

TEST_F(Controls, FeedsTheVehicleItIsPointedAt) {
  sl::VehicleController& other = t.spawn(firstVehicle(), {10.0f, 0.0f, 0.0f});
  EXPECT_EQ(touch.vehicle(), &other);  // the newest by default
  touch.setVehicle(&car);
  touch.setPressing(true);
  t.seconds(2.0);
  EXPECT_GT(car.speedKmh(), 5.0f);
  // The car not pointed at gets no gas, although it is the newer one.
  EXPECT_LT(other.speedKmh(), 1.0f);
}

// Controls shown again (the hand-over, a resume) come up with the mode's
// own widgets at once, not the arrows of the last mode for a frame.
TEST_F(Controls, ShownWithTheModesWidgetsFromTheFirstFrame) {
  auto& wheel = place("Wheel", {200.0f, 500.0f}).add<sl::SteeringWheel>();
  touch.steeringWheel = &wheel;
  // Lets the controls run once in TouchButtons mode. No frame follows the second setActive(), so
  // the checks see what showing the screen does by itself.
  t.frames(1);
  screen.setActive(false);
  sl::VehicleController::setControlMode(sl::ControlMode::SteeringWheel);
  screen.setActive(true);
  EXPECT_TRUE(wheel.object().activeSelf());
  EXPECT_FALSE(touch.steerLeft->object().activeSelf());
  EXPECT_FALSE(touch.steerRight->object().activeSelf());
}
