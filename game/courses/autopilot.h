#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/courses/course_path.h"

namespace game {

// Drives a vehicle along a course's driving line: pure pursuit for the
// steering, the path's target speeds for gas and brake (they already plan
// the braking for bends, crests and jumps, and steer over coins and boost
// pads). After the "Finish" volume it brakes to a standstill and stays
// there. A car stuck or on its roof for a few seconds is put back on the
// line, as the reset button would.
//
// Boost pads hold the gas and push the car for a while, harder than the
// brakes pull, so speed taken on a pad stays until the boost ends. The
// autopilot plans for them: it arrives at each pad of its course slowly
// enough that, braking through the boost, it keeps to the path's speeds and
// lands its jumps no further than a little past the gap; and while a pad
// holds the gas it takes the push only as far as it can afford.
//
// Sits on the vehicle's object, next to its VehicleController, and feeds
// it like any other input source (so it counts only while the controller's
// input is enabled, as touch does).
class Autopilot : public sl::Component {
 public:
  // The course to follow; without one it follows the course shown now.
  void setPath(std::shared_ptr<const CoursePath> path);
  const CoursePath* path() const { return path_.get(); }

  bool finished() const { return finished_; }
  void setFinished(bool finished) { finished_ = finished; }
  // Finished and (nearly) still.
  bool stopped() const;
  // How far along the path the car is, metres.
  float progress() const { return progress_; }
  int resets() const { return resets_; }

  // Puts an autopilot on the vehicle (or reuses its own) for course
  // `courseIndex` of the shared catalogue, and returns it. For harnesses,
  // benchmarks and the --autopilot switch.
  static Autopilot& drive(sl::Engine& engine, sl::Object& vehicle, int courseIndex);

  // The switch behind `--autopilot` and the script's `autopilot on|off`:
  // while on, the vehicle being driven (the current VehicleController) gets
  // an autopilot, whatever course is shown; off removes them.
  static void setWanted(sl::Engine& engine, bool on);
  static bool wanted(sl::Engine& engine);

  void fixedUpdate() override;
  void onTriggerEnter(sl::Object& other) override;
  void onDisable() override;

 private:
  const CoursePath* follow();
  sl::DriveInput steerAndSpeed(const CoursePath& path, sl::VehicleController& car, float dt);
  void putBack(const CoursePath& path, sl::VehicleController& car);
  // The path's target speeds with the boost pads' entry speeds worked in,
  // redone when the path changes.
  void plan(const CoursePath& path, const sl::VehicleTuning& tuning);
  // `from`, if given, is a point at or before the answer's (an earlier,
  // nearer distance's); it is moved on to this one's.
  float plannedSpeed(const CoursePath& path, float distance, size_t* from = nullptr) const;
  // Braking all the way, would a boost from here take the car over the plan?
  bool boostOvershoots(const CoursePath& path, const sl::VehicleTuning& t, float s, float v, float seconds) const;
  static size_t pointIndex(const CoursePath& path, float distance);

  const CoursePath* planned_ = nullptr;
  std::vector<float> speeds_;       // one per path point
  std::vector<bool> landingOnly_;  // per path point: a boost's speed counts only at the landing
  float boostLeft_ = 0.0f;         // seconds of the pad's boost still to come
  bool boostHeld_ = false;         // the pad's gas is seen holding ours
  float fedGas_ = 0.0f, prevFedGas_ = 0.0f;

  std::shared_ptr<const CoursePath> path_;
  size_t nearest_ = 0;
  float progress_ = 0.0f;
  bool finished_ = false;
  float stuckTime_ = 0.0f;
  float lastSteer_ = 0.0f;
  int resets_ = 0;
};

}  // namespace game
