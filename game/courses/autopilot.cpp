#include "game/courses/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/courses/course_catalogue.h"
#include "game/courses/course_track.h"

namespace game {
namespace {

constexpr float kStuckSeconds = 3.0f;

// Puts an autopilot on whatever is being driven while the switch is on.
class AutopilotSwitch : public sl::EngineSystem {
 public:
  explicit AutopilotSwitch(sl::Engine&) {}
  bool on = false;
  void onInput() override {
    if (!on) return;
    sl::VehicleController* car = sl::VehicleController::current();
    if (car && !car->object().get<Autopilot>()) car->object().add<Autopilot>();
  }
};

}  // namespace

void Autopilot::setPath(std::shared_ptr<const CoursePath> path) {
  path_ = std::move(path);
  nearest_ = 0;
  progress_ = 0.0f;
}

bool Autopilot::stopped() const {
  if (!finished_) return false;
  auto* car = object().get<sl::VehicleController>();
  return car && car->speedKmh() < 1.0f;
}

const CoursePath* Autopilot::follow() {
  if (path_) return path_.get();
  CourseTrack* shown = CourseTrack::shown();
  return shown ? &shown->path() : nullptr;
}

void Autopilot::fixedUpdate() {
  auto* car = object().get<sl::VehicleController>();
  const CoursePath* path = follow();
  if (!car || !path) return;
  const float dt = clock().fixedDeltaTime();
  sl::DriveInput in = steerAndSpeed(*path, *car, dt);

  // Stuck against something, or lying still off its wheels: put it back.
  const bool wantsToMove = !finished_ && in.gas > 0.5f;
  if (wantsToMove && std::abs(car->forwardSpeed()) < 1.0f) {
    stuckTime_ += dt;
  } else {
    stuckTime_ = 0.0f;
  }
  if (stuckTime_ > kStuckSeconds) {
    putBack(*path, *car);
    stuckTime_ = 0.0f;
    return;
  }
  car->feed(in);
}

sl::DriveInput Autopilot::steerAndSpeed(const CoursePath& path, sl::VehicleController& car, float /*dt*/) {
  const auto& pts = path.points();
  const sl::Object& o = object();
  const glm::vec3 pos = o.position();
  glm::vec3 fwd = o.forward();
  fwd.y = 0.0f;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
  const glm::vec3 right(fwd.z, 0.0f, -fwd.x);

  nearest_ = path.nearest(pos, nearest_);
  const CoursePoint& near = pts[nearest_];
  progress_ = near.distance + glm::dot(pos - near.position, near.forward);
  if (progress_ > path.finishDistance() + 3.0f) finished_ = true;

  const float vF = car.forwardSpeed();
  const float v = std::max(0.0f, vF);

  // Steering: pure pursuit on a point of the driving line ahead.
  const float look = std::clamp(6.0f + 0.45f * v, 7.0f, 26.0f);
  const CoursePoint aim = path.at(progress_ + look);
  glm::vec3 to = aim.position + aim.right * aim.line - pos;
  to.y = 0.0f;
  const float dist = std::max(1.0f, glm::length(to));
  const float sinAlpha = glm::dot(to, right) / dist;
  float wheelbase = 2.6f;
  if (car.wheel(0) && car.wheel(2)) {
    wheelbase = std::max(1.5f, glm::length(car.wheel(0)->position() - car.wheel(2)->position()));
  }
  const float wanted = std::atan(2.0f * wheelbase * sinAlpha / dist);
  // Full lock as the controller works it out: narrowing with speed, and no
  // more than the tyres hold.
  const sl::VehicleTuning& t = car.tuning();
  const float share = std::clamp(v / std::max(1.0f, t.topSpeedKmh / 3.6f), 0.0f, 1.0f);
  float lock = glm::radians(t.lowSpeedSteerDegrees + (t.highSpeedSteerDegrees - t.lowSpeedSteerDegrees) * share);
  const float rearGrip = t.tyreGrip * (t.looseRearGrip + (1.0f - t.looseRearGrip) * car.handbrake());
  lock = std::min(lock, std::atan(t.gripSteerLimit * rearGrip * 9.81f * wheelbase / std::max(vF * vF, 1.0f)));
  sl::DriveInput in;
  in.steer = std::clamp(wanted / std::max(0.01f, lock), -1.0f, 1.0f);
  // Wheels straight in the air, so the car lands running true.
  if (car.wheelsOnGround() == 0) in.steer = 0.0f;
  lastSteer_ = in.steer;

  if (finished_) {
    // Brake to a standstill; once still, hands off (the controller holds it).
    in.brake = vF > 0.6f ? 1.0f : 0.0f;
    return in;
  }

  // Speed: the lowest target over the next moments, so it brakes in time.
  float target = 1e9f;
  const float span = std::max(4.0f, v * 0.7f);
  for (float s = 0.0f; s <= span; s += 2.0f) target = std::min(target, path.at(progress_ + s).speed);
  const float err = target - vF;
  if (err > -0.5f) in.gas = std::clamp(err * 0.5f + 0.15f, 0.0f, 1.0f);
  if (err < -1.0f && vF > 1.0f) in.brake = std::clamp((-err - 1.0f) * 0.25f, 0.0f, 1.0f);
  return in;
}

void Autopilot::putBack(const CoursePath& path, sl::VehicleController& car) {
  // Back on the road a little behind where it got stuck, on the line.
  float d = std::max(CoursePath::kStartDistance, progress_ - 5.0f);
  while (d > CoursePath::kStartDistance && !path.at(d).road) d -= 2.0f;
  const CoursePoint p = path.at(d);
  car.putBack(path.surface(d, p.line), path.frame(d));
  ++resets_;
  sl::log::info("Autopilot: vehicle put back on the course at " + std::to_string(static_cast<int>(d)) + " m");
}

void Autopilot::onTriggerEnter(sl::Object& other) {
  if (other.compareTag("Finish")) finished_ = true;
}

void Autopilot::onDisable() {
  stuckTime_ = 0.0f;
}

Autopilot& Autopilot::drive(sl::Engine& /*engine*/, sl::Object& vehicle, int courseIndex) {
  Autopilot* pilot = vehicle.get<Autopilot>();
  if (!pilot) pilot = &vehicle.add<Autopilot>();
  if (const Course* c = CourseCatalogue::shared().course(courseIndex)) {
    pilot->setPath(c->path);
  } else {
    sl::log::warning("Autopilot: course " + std::to_string(courseIndex + 1) +
                     " is not loaded; following the course shown");
  }
  pilot->setFinished(false);
  return *pilot;
}

void Autopilot::setWanted(sl::Engine& engine, bool on) {
  engine.install<AutopilotSwitch>().on = on;
  if (on) return;
  if (sl::VehicleController* car = sl::VehicleController::current()) {
    if (Autopilot* pilot = car->object().get<Autopilot>()) engine.destroy(*pilot);
  }
}

bool Autopilot::wanted(sl::Engine& engine) {
  auto* s = engine.system<AutopilotSwitch>();
  return s && s->on;
}

}  // namespace game
