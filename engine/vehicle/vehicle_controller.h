#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {

class RigidBody;

// How a touch-screen player steers. One setting for every vehicle, as the
// settings screens expect.
enum class ControlMode { TouchButtons = 0, SteeringWheel = 1, Tilt = 2 };

enum class DriveWheels { Rear, Front, All };

// The garage's stat bars, 0..100. VehicleTuning::fromStats turns them into
// the controller's parameters, so a longer bar is felt on the road.
struct VehicleStats {
  int speed = 50;         // top speed
  int acceleration = 50;  // pull of the engine
  int handling = 50;      // steering lock, how fast it turns in, lock kept at speed
  int grip = 50;          // tyre grip and downforce
};

// The parameters the controller drives with. Forces are given as
// accelerations (m/s²) and scaled by the body's mass every step, so the car
// drives the same when its mass is changed at run time.
struct VehicleTuning {
  float topSpeedKmh = 130.0f;        // the rev limiter in top gear, on the flat
  float peakAcceleration = 7.5f;     // at the wheels, first gear, peak torque
  int gears = 5;
  float dragAtTopSpeed = 1.0f;       // air drag (quadratic) at top speed, m/s²
  float rollingResistance = 0.15f;   // m/s²
  float engineBraking = 0.6f;        // m/s² off the gas, in gear
  float brakeDeceleration = 11.0f;
  float brakeFrontShare = 0.65f;
  float reverseTopSpeedKmh = 30.0f;
  float reverseAcceleration = 4.0f;
  float idleRpm = 900.0f;
  float redlineRpm = 6800.0f;
  float lowSpeedSteerDegrees = 32.0f;   // full lock when slow
  float highSpeedSteerDegrees = 8.0f;   // full lock at top speed
  float gripSteerLimit = 1.2f;          // lock at speed: this share of what the front tyres hold
  float steerRate = 5.0f;               // full lock per second towards the input
  float steerReturnRate = 8.0f;         // back to centre per second
  float tyreGrip = 2.6f;                // friction coefficient of a tyre
  float looseRearGrip = 0.72f;          // rear grip at handbrake 0, a share of tyreGrip
  float downforce = 0.0025f;            // m/s² per (m/s)²
  float airPitchRollDamping = 1.5f;     // per second, airborne
  float airRighting = 3.0f;             // rad/s² per radian off upright, airborne
  float yawAssist = 6.0f;               // per second, damps a spin beyond what the steering asks

  static VehicleTuning fromStats(const VehicleStats& stats);
};

// Wheels and springs. Wheel centres come from the wheel objects' places
// under the vehicle (see kWheelNames), taken as the springs' full length.
struct VehicleSuspension {
  float wheelRadius = 0.36f;
  float wheelWidth = 0.26f;
  float restLength = 0.35f;       // spring length at rest
  float travel = 0.25f;           // how far it compresses
  float stiffness = 45.0f;        // per unit of mass: sag is g / (4 × stiffness)
  float compressionDamping = 3.0f;
  float relaxationDamping = 4.2f;
  float rollInfluence = 0.08f;    // 1 = real roll moment, 0 = none
  float antiRoll = 25.0f;         // per unit of mass, per metre of left/right difference
  DriveWheels drive = DriveWheels::Rear;
};

// One source's driving input for a frame.
struct DriveInput {
  float gas = 0.0f;    // 0..1
  float brake = 0.0f;  // 0..1; brakes while rolling forwards, reverses when (nearly) stopped
  float steer = 0.0f;  // -1 (left) .. 1 (right)
};

// A car on Bullet's raycast vehicle over its object's RigidBody (the body's
// colliders are the chassis). Engine with a torque curve and automatic
// gears, brakes, speed-sensitive steering, tyre grip, and arcade help: a low
// centre of mass (set on the body by whoever builds the car), anti-roll,
// downforce, damping and a self-righting pull while airborne, a yaw assist
// that catches slides, and recovery of a car left on its roof.
//
// Input. Keys (arrows / WASD, Space brakes) and the gamepad's "Horizontal"
// and "Vertical" axes are read here; touch controls and the autopilot call
// feed() every frame (from update or fixedUpdate) with the same standing as
// the keys: gas and brake take the strongest source, steering the one
// turned furthest. All of it counts only while the input is enabled; the
// level ties that to its driving controls being shown. With input off the
// car holds still or brakes gently to rest, hands off.
//
// Handbrake (0..1), set by others every frame: the rear tyres' grip.
// 1 = full grip (normal driving); lower values loosen the rear down to
// looseRearGrip × grip at 0, so braking into a bend swings the tail out in a
// controlled slide, and nitro (which also holds it at 0) feels light and
// lively at the back; the steering lock shrinks to what the loosened rear
// holds and the yaw assist catches the rest, so neither ends in a spin. It
// brakes nothing itself: the brake is the brake input, and on a straight a
// loosened rear changes nothing.
class VehicleController : public Component {
 public:
  static constexpr int kWheelCount = 4;
  // Names of the wheel objects (anywhere below the vehicle; ghost files
  // carry them): front left, front right, rear left, rear right.
  static constexpr std::array<std::string_view, kWheelCount> kWheelNames = {"FL", "FR", "RL", "RR"};

  VehicleController();
  ~VehicleController() override;

  // Shared by every vehicle.
  static ControlMode controlMode();
  static void setControlMode(ControlMode mode);
  static constexpr float kDefaultTiltSensitivity = 1.0f;
  static float tiltSensitivity();
  // Negative or not a number: logged and ignored.
  static void setTiltSensitivity(float sensitivity);
  // The controller that touch controls feed when not pointed at one: the
  // one enabled last that is still live.
  static VehicleController* current();

  // Parameters. Suspension changes take effect when the car is next built
  // (on its first enable); stats and tuning at once.
  void setStats(const VehicleStats& stats);
  const VehicleStats& stats() const { return stats_; }
  const VehicleTuning& tuning() const { return tuning_; }
  void setTuning(const VehicleTuning& tuning);
  const VehicleSuspension& suspension() const { return suspension_; }
  void setSuspension(const VehicleSuspension& suspension) { suspension_ = suspension; }

  // Input.
  bool inputEnabled() const { return inputEnabled_; }
  void setInputEnabled(bool enabled) { inputEnabled_ = enabled; }
  void feed(const DriveInput& input);
  float handbrake() const { return handbrake_; }
  void setHandbrake(float value);  // clamped to 0..1
  // What the controller drove with in its last step (after input rules).
  const DriveInput& lastInput() const { return applied_; }

  void stopEngine();
  void startEngine();
  bool engineRunning() const { return engineRunning_; }

  // Reports.
  float speedKmh() const;        // body speed × 3.6
  float forwardSpeed() const;    // m/s along the car's nose, negative backwards
  float rpm() const { return rpm_; }
  int gear() const { return gear_; }  // -1 reverse, 1..gears
  float steerDegrees() const { return steerAngle_ * 57.2957795f; }
  int wheelsOnGround() const;
  bool isFlipped() const;

  // Puts the car at a pose, at rest, wheels straight. The physics step takes
  // the new pose.
  void putBack(const glm::vec3& position, const glm::quat& rotation);
  // Stands the car up where it is, a little higher, facing where it faced.
  void recover();
  // Recovers by itself after lying on its roof or side, slow, this long.
  bool autoRecover = true;
  float recoverAfterSeconds = 3.0f;

  Object* wheel(int i) const { return wheels_[static_cast<size_t>(i)].get(); }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void update() override;

  struct Impl;  // Bullet side

 private:
  friend struct Impl;
  bool build();
  void drive(float dt);        // inside the physics step, before the wheels
  void assist(float dt);       // inside the physics step, after the wheels
  DriveInput gatherInput() const;
  float wheelBase() const;
  void placeWheels();

  VehicleStats stats_;
  VehicleTuning tuning_;
  VehicleSuspension suspension_;
  std::unique_ptr<Impl> impl_;
  Ref<RigidBody> body_;
  std::array<Ref<Object>, kWheelCount> wheels_;
  std::array<glm::vec3, kWheelCount> wheelRest_{};  // wheel centres in the object's frame

  bool inputEnabled_ = true;
  bool engineRunning_ = true;
  float handbrake_ = 1.0f;
  DriveInput fed_, fedBefore_, applied_;
  uint64_t fedFrame_ = 0;
  float steerAngle_ = 0.0f;  // radians
  float steerInput_ = 0.0f;  // smoothed -1..1
  float rpm_ = 0.0f;
  int gear_ = 1;
  float flippedTime_ = 0.0f;
  uint64_t enableOrder_ = 0;
};

}  // namespace sl
