#include "game/courses/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/courses/course_catalogue.h"
#include "game/courses/course_track.h"

namespace game {
namespace {

constexpr float kStuckSeconds = 3.0f;
constexpr float kGravity = 9.81f;
constexpr float kPlanBrake = 6.0f;  // the braking the path's speeds plan with

// The game's boost pad: it holds the gas this long and pushes the car on
// while it is slower than kBoostBelow, air or road. Its volume reaches
// kPadReach before the pad's spot, and the car's nose is ahead of its origin.
constexpr float kBoostSeconds = 2.5f;
constexpr float kBoostPush = 15.0f;
constexpr float kBoostBelow = 30.0f;
constexpr float kPadReach = 2.5f + 2.0f;
// What the brakes give against the push: a little under the tuning's
// figure, as the tyres shed some of it.
constexpr float kBrakeShare = 0.9f;
// How far over the path's speed a boost may carry the car.
constexpr float kBoostOverPlan = 0.5f;
constexpr float kSimStep = 1.0f / 60.0f;
constexpr float kRunUp = 40.0f;  // the path's run-up to a ramp
// How far past a gap a boosted jump may land: a longer flight lands nose
// down or into what follows.
constexpr float kLandingReach = 12.0f;

// The course a path belongs to, for its boost pads.
const CourseDesc* courseOf(const CoursePath& path) {
  const CourseCatalogue& cat = CourseCatalogue::shared();
  for (int i = 0; i < CourseCatalogue::kCourseCount; ++i) {
    if (const Course* c = cat.course(i); c && c->path.get() == &path) return &c->desc;
  }
  return nullptr;
}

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

// Follows a boosted car that brakes with all it has from `s` metres at `v`
// m/s for `seconds`: true if even so it goes over the path's speeds before
// the boost ends, or lands from a jump faster than the road there allows.
// On a ramp only the landing counts; past the finish nothing does.
bool Autopilot::boostOvershoots(const CoursePath& path, const sl::VehicleTuning& t, float s, float v,
                                float seconds) const {
  const auto& pts = path.points();
  if (pts.size() < 2) return false;
  const bool flagged = planned_ == &path && landingOnly_.size() == pts.size();
  // The road at s: s only grows, so the station is walked to, not searched.
  size_t k = pointIndex(path, s);
  if (k > 0) --k;
  struct Road {
    float y, grade, speed;
    bool road, landingOnly;
  };
  auto roadAt = [&](float d) {
    while (k + 2 < pts.size() && pts[k + 1].distance < d) ++k;
    const CoursePoint& a = pts[k];
    const CoursePoint& b = pts[k + 1];
    const float f = std::clamp((d - a.distance) / std::max(1e-6f, b.distance - a.distance), 0.0f, 1.0f);
    return Road{a.position.y + (b.position.y - a.position.y) * f, a.grade + (b.grade - a.grade) * f,
                a.speed + (b.speed - a.speed) * f, a.road && b.road, flagged && landingOnly_[f < 0.5f ? k : k + 1]};
  };
  auto tooFast = [&](const Road& r) { return !r.landingOnly && v > r.speed + kBoostOverPlan; };

  const float vTop = std::max(1.0f, t.topSpeedKmh / 3.6f);
  Road r = roadAt(s);
  float y = r.y, grade = r.grade, vy = 0.0f, gapEnd = -1.0f;
  bool air = false;
  for (float time = 0.0f; s < path.finishDistance(); time += kSimStep) {
    // The boost is over on the road: settled, unless a ramp lies ahead,
    // where the speed it left still carries the car off the lip.
    if (!air && time >= seconds && !r.landingOnly) return false;
    const bool push = time < seconds && v < kBoostBelow;
    float a = (push ? kBoostPush : 0.0f) - t.dragAtTopSpeed * (v / vTop) * (v / vTop);
    if (!air) {
      a -= kBrakeShare * t.brakeDeceleration + t.rollingResistance + kGravity * grade / std::sqrt(1.0f + grade * grade);
      v = std::max(0.0f, v + a * kSimStep);
      if (v <= 0.0f) return false;  // braked to a stop short of the lip
      s += v * kSimStep;
      r = roadAt(s);
      if (!r.road) {
        // Off the lip, along the ramp's last slope.
        const float c = 1.0f / std::sqrt(1.0f + grade * grade);
        vy = v * grade * c;
        v *= c;
        air = true;
        gapEnd = -1.0f;
        continue;
      }
      y = r.y;
      grade = r.grade;
      if (tooFast(r)) return true;
    } else {
      v = std::max(0.0f, v + a * kSimStep);
      vy -= kGravity * kSimStep;
      s += v * kSimStep;
      y += vy * kSimStep;
      r = roadAt(s);
      if (r.road && gapEnd < 0.0f) gapEnd = s;
      if (r.road && y <= r.y) {
        air = false;
        y = r.y;
        grade = r.grade;
        if (s - gapEnd > kLandingReach || tooFast(r)) return true;
      } else if (y < path.lowestRoad() - 5.0f) {
        return false;  // short of the landing: not a matter of speed
      }
    }
  }
  return false;
}

void Autopilot::setPath(std::shared_ptr<const CoursePath> path) {
  path_ = std::move(path);
  nearest_ = 0;
  progress_ = 0.0f;
  planned_ = nullptr;
}

void Autopilot::plan(const CoursePath& path, const sl::VehicleTuning& tuning) {
  planned_ = &path;
  const auto& pts = path.points();
  speeds_.resize(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) speeds_[i] = pts[i].speed;
  landingOnly_.assign(pts.size(), false);
  const CourseDesc* desc = courseOf(path);
  if (!desc) return;
  // A jump's ramp and the straight run-up to it: there a boost's extra speed
  // only matters for where and how fast the car lands.
  for (size_t i = 0; i < pts.size(); ++i) {
    if (pts[i].piece < 0 || desc->pieces[static_cast<size_t>(pts[i].piece)].kind != CoursePiece::Kind::Ramp) continue;
    for (size_t j = i + 1; j-- > 0 && pts[i].distance - pts[j].distance < kRunUp;) {
      const auto kind = pts[j].piece < 0 ? CoursePiece::Kind::Straight : desc->pieces[static_cast<size_t>(pts[j].piece)].kind;
      if (kind == CoursePiece::Kind::Curve || kind == CoursePiece::Kind::Bank) break;
      landingOnly_[j] = true;
    }
  }
  bool capped = false;
  for (const CourseItem& it : desc->items) {
    if (it.kind != CourseItem::Kind::Boost) continue;
    // The fastest arrival from which braking through the whole boost keeps
    // within the path's speeds.
    const float s0 = std::max(0.0f, it.at - kPadReach);
    float lo = 0.0f, hi = path.at(s0).speed;
    if (!boostOvershoots(path, tuning, s0, hi, kBoostSeconds)) continue;
    for (int k = 0; k < 14; ++k) {
      const float mid = 0.5f * (lo + hi);
      (boostOvershoots(path, tuning, s0, mid, kBoostSeconds) ? hi : lo) = mid;
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      if (pts[i].distance >= s0 - 3.0f && pts[i].distance <= s0) speeds_[i] = std::min(speeds_[i], lo);
    }
    capped = true;
  }
  if (!capped) return;
  for (size_t i = pts.size() - 1; i-- > 0;) {
    const float ds = pts[i + 1].distance - pts[i].distance;
    speeds_[i] = std::min(speeds_[i], std::sqrt(speeds_[i + 1] * speeds_[i + 1] + 2.0f * kPlanBrake * ds));
  }
}

size_t Autopilot::pointIndex(const CoursePath& path, float distance) {
  const auto& pts = path.points();
  auto it = std::lower_bound(pts.begin(), pts.end(), distance,
                             [](const CoursePoint& p, float d) { return p.distance < d; });
  return std::min(static_cast<size_t>(it - pts.begin()), pts.size() - 1);
}

float Autopilot::plannedSpeed(const CoursePath& path, float distance, size_t* from) const {
  const auto& pts = path.points();
  if (planned_ != &path || speeds_.size() != pts.size()) return path.at(distance).speed;
  if (distance <= pts.front().distance) return speeds_.front();
  if (distance >= pts.back().distance) return speeds_.back();
  size_t b;
  if (from && *from > 0 && *from < pts.size() && pts[*from - 1].distance < distance) {
    // The first point not short of the distance, as the search finds it.
    for (b = *from; pts[b].distance < distance;) ++b;
  } else {
    b = pointIndex(path, distance);
  }
  if (from) *from = b;
  const float t = (distance - pts[b - 1].distance) / std::max(1e-6f, pts[b].distance - pts[b - 1].distance);
  return speeds_[b - 1] + (speeds_[b] - speeds_[b - 1]) * t;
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
  if (planned_ != path) plan(*path, car->tuning());
  sl::DriveInput in = steerAndSpeed(*path, *car, dt);
  boostLeft_ = std::max(0.0f, boostLeft_ - dt);

  // Stuck against something, or lying still off its wheels: put it back.
  // Only while the controls drive: a car held at the start is not stuck.
  const bool wantsToMove = !finished_ && in.gas > 0.5f && car->inputEnabled();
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
  prevFedGas_ = fedGas_;
  fedGas_ = in.gas;
}

sl::DriveInput Autopilot::steerAndSpeed(const CoursePath& path, sl::VehicleController& car, float dt) {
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
  size_t from = 0;
  for (float s = 0.0f; s <= span; s += 2.0f) target = std::min(target, plannedSpeed(path, progress_ + s, &from));
  const float err = target - vF;
  if (err > -0.5f) in.gas = std::clamp(err * 0.5f + 0.15f, 0.0f, 1.0f);
  if (err < -1.0f && vF > 1.0f) in.brake = std::clamp((-err - 1.0f) * 0.25f, 0.0f, 1.0f);

  // On a boost pad. The controller drives with the strongest gas fed, and
  // it is the pad's (full) gas once our own stays under it; then only full
  // braking cuts the engine. Until that shows, our gas stays just short of
  // full so that it can show.
  if (boostLeft_ > 0.0f) {
    if (!boostHeld_ && car.lastInput().gas > std::max(fedGas_, prevFedGas_) + 0.05f) boostHeld_ = true;
    if (boostHeld_) {
      // Take the push only while braking from a step further on still keeps
      // within the speeds for the rest of the boost.
      const float next = vF + (kBoostPush + t.peakAcceleration) * dt;
      in.brake = boostOvershoots(path, t, progress_ + v * dt, next, boostLeft_) ? 1.0f : 0.0f;
    } else {
      in.gas = std::min(in.gas, 0.9f);
    }
  }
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
  if (other.compareTag("Booster")) {
    boostLeft_ = kBoostSeconds;
    boostHeld_ = false;
  }
}

void Autopilot::onDisable() {
  stuckTime_ = 0.0f;
  boostLeft_ = 0.0f;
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
