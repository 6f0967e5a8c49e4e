#include "engine/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace sl {

using physics_internal::toBt;
using physics_internal::toGlm;

namespace {

ControlMode gControlMode = ControlMode::TouchButtons;
float gTiltSensitivity = VehicleController::kDefaultTiltSensitivity;
std::vector<VehicleController*> gLive;
uint64_t gEnableCounter = 0;

constexpr float kGravity = 9.81f;
// Top gear's ratio against first's; the gears in between are spaced evenly
// in the logarithm, so every shift drops the revs by the same share.
constexpr float kTopGearShare = 0.30f;
constexpr float kUpshiftAt = 0.94f;    // of the redline
constexpr float kDownshiftAt = 0.85f;  // of the redline in the gear below
constexpr float kStopped = 1.0f;       // m/s: below this the brake reverses
constexpr float kFlippedUp = 0.3f;     // the car's up against the world's

float clamp01(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f); }
float clampSigned(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f); }

// Share of peak torque at a share of the redline. Soft at the bottom, flat
// in the middle, cut by the limiter in the last few per cent.
float torqueCurve(float x) {
  struct P {
    float x, t;
  };
  static constexpr P curve[] = {{0.0f, 0.6f}, {0.25f, 0.85f}, {0.6f, 1.0f}, {0.9f, 0.9f}, {0.96f, 0.8f}, {1.0f, 0.0f}};
  if (x <= 0.0f) return curve[0].t;
  for (size_t i = 1; i < std::size(curve); ++i) {
    if (x <= curve[i].x) {
      float f = (x - curve[i - 1].x) / (curve[i].x - curve[i - 1].x);
      return curve[i - 1].t + (curve[i].t - curve[i - 1].t) * f;
    }
  }
  return 0.0f;
}

// Gear g's ratio against first gear's.
float gearShare(int g, int gears) {
  if (gears <= 1) return kTopGearShare;
  return std::pow(kTopGearShare, static_cast<float>(g - 1) / static_cast<float>(gears - 1));
}

Object* findBelow(Object& root, std::string_view name) {
  for (size_t i = 0; i < root.childCount(); ++i) {
    Object* c = root.child(i);
    if (c->name() == name) return c;
    if (Object* deeper = findBelow(*c, name)) return deeper;
  }
  return nullptr;
}

}  // namespace

VehicleTuning VehicleTuning::fromStats(const VehicleStats& s) {
  auto stat = [](int v) { return static_cast<float>(std::clamp(v, 0, 100)); };
  VehicleTuning t;
  t.topSpeedKmh = 95.0f + 0.7f * stat(s.speed);
  t.peakAcceleration = 4.5f + 0.06f * stat(s.acceleration);
  t.lowSpeedSteerDegrees = 26.0f + 0.12f * stat(s.handling);
  t.highSpeedSteerDegrees = 5.0f + 0.06f * stat(s.handling);
  t.steerRate = 3.0f + 0.04f * stat(s.handling);
  t.yawAssist = 8.0f + 0.04f * stat(s.handling);
  t.tyreGrip = 1.6f + 0.02f * stat(s.grip);
  t.gripSteerLimit = 1.0f + 0.004f * stat(s.handling);
  t.downforce = 0.0015f + 0.00003f * stat(s.grip);
  t.brakeDeceleration = 9.0f + 0.04f * stat(s.grip);
  return t;
}

// --- Bullet side -----------------------------------------------------------

struct VehicleController::Impl {
  // Wheel rays see solid geometry only: not the car itself, not triggers.
  struct Raycaster : btVehicleRaycaster {
    btDiscreteDynamicsWorld* world = nullptr;
    btRigidBody* self = nullptr;

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      Callback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
          : ClosestRayResultCallback(from, to), self(self) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
      }
      const btCollisionObject* self;
    };

    // What each ray of the last step hit, in Bullet's wheel order (it asks
    // once per wheel, in order, and keeps only a fixed stand-in itself).
    std::array<const btCollisionObject*, 8> hits{};
    size_t next = 0;
    physics_internal::LocalRays local;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
      Callback cb(from, to, self);
      const size_t slot = next++;
      if (slot < hits.size()) hits[slot] = nullptr;
      // The default sub-simplex cast misses or lands early on large boxes
      // (a floor, a long straight); GJK holds up at any size.
      cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      local.rayTest(*world, from, to, cb);
      if (!cb.hasHit()) return nullptr;
      if (slot < hits.size()) hits[slot] = cb.m_collisionObject;
      result.m_hitPointInWorld = cb.m_hitPointWorld;
      btVector3 n = cb.m_hitNormalWorld;
      result.m_hitNormalInWorld = n.length2() > 0 ? n.normalized() : btVector3(0, 1, 0);
      result.m_distFraction = cb.m_closestHitFraction;
      // The vehicle only asks whether something was hit; it pushes against
      // a fixed body whatever it was.
      return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
  };

  // The raycast vehicle with the controller's steps around its own.
  struct Vehicle : btRaycastVehicle {
    Vehicle(const btVehicleTuning& t, btRigidBody* chassis, Raycaster* r, VehicleController& owner)
        : btRaycastVehicle(t, chassis, r), ray(r), owner(owner) {}
    void updateAction(btCollisionWorld*, btScalar dt) override {
      if (!owner.body_ || !owner.body_->state().inWorld) return;
      owner.drive(dt);
      ray->next = 0;
      gatherAround();
      updateVehicle(dt);
      ray->local.clear();
      owner.assist(dt);
    }
    // What the wheel rays of this step can meet: each starts at its mount
    // on the chassis and reaches rest length and radius along its axis.
    void gatherAround() {
      btScalar reach = 0;
      for (int i = 0; i < getNumWheels(); ++i) {
        const btWheelInfo& w = getWheelInfo(i);
        reach = std::max(reach, w.m_chassisConnectionPointCS.length() +
                                    (w.getSuspensionRestLength() + w.m_wheelsRadius) * w.m_wheelDirectionCS.length());
      }
      ray->local.gather(*ray->world, getChassisWorldTransform().getOrigin(), reach + btScalar(0.5));
    }
    Raycaster* ray;
    VehicleController& owner;
  };

  Raycaster raycaster;
  btRaycastVehicle::btVehicleTuning btTuning;
  std::unique_ptr<Vehicle> vehicle;
  btRigidBody* chassis = nullptr;
  Ref<PhysicsWorld> world;
  bool actionAdded = false;
  std::array<int, kWheelCount> bulletIndex{-1, -1, -1, -1};  // wheel slot -> Bullet wheel
  btVector3 stiffenedInvInertia{-1, -1, -1};  // what the inertia was last stiffened to

  void addAction() {
    if (actionAdded || !vehicle || !world) return;
    physics_internal::dynamicsWorld(*world).addAction(vehicle.get());
    actionAdded = true;
  }
  void removeAction() {
    if (!actionAdded) return;
    if (world) physics_internal::dynamicsWorld(*world).removeAction(vehicle.get());
    actionAdded = false;
  }
  btWheelInfo* wheel(int slot) {
    int i = bulletIndex[static_cast<size_t>(slot)];
    return i >= 0 && vehicle ? &vehicle->getWheelInfo(i) : nullptr;
  }
  // What the wheel stood on at its last ray; the road's values in the air.
  Surface surfaceUnder(int slot) {
    const int i = bulletIndex[static_cast<size_t>(slot)];
    btWheelInfo* w = wheel(slot);
    if (!w || !w->m_raycastInfo.m_isInContact || i < 0 || static_cast<size_t>(i) >= raycaster.hits.size()) return {};
    const btCollisionObject* o = raycaster.hits[static_cast<size_t>(i)];
    physics_internal::Owner* owner = physics_internal::ownerOf(o);
    if (!owner) return {};
    if (Collider* c = owner->collider) return c->surface();
    if (owner->body && !owner->body->state().parts.empty()) return owner->body->state().parts.front()->surface();
    return {};
  }
};

// --- class-wide ------------------------------------------------------------

ControlMode VehicleController::controlMode() { return gControlMode; }
void VehicleController::setControlMode(ControlMode mode) { gControlMode = mode; }
float VehicleController::tiltSensitivity() { return gTiltSensitivity; }
void VehicleController::setTiltSensitivity(float sensitivity) {
  if (!std::isfinite(sensitivity) || sensitivity < 0.0f) {
    log::warning("VehicleController: tilt sensitivity " + std::to_string(sensitivity) + " ignored");
    return;
  }
  gTiltSensitivity = sensitivity;
}

VehicleController* VehicleController::current() {
  VehicleController* best = nullptr;
  for (VehicleController* c : gLive) {
    if (!best || c->enableOrder_ > best->enableOrder_) best = c;
  }
  return best;
}

// --- life ------------------------------------------------------------------

VehicleController::VehicleController() : impl_(std::make_unique<Impl>()) {}

VehicleController::~VehicleController() {
  std::erase(gLive, this);
  impl_->removeAction();
}

void VehicleController::setStats(const VehicleStats& stats) {
  stats_ = stats;
  tuning_ = VehicleTuning::fromStats(stats);
}

void VehicleController::setTuning(const VehicleTuning& tuning) {
  tuning_ = tuning;
  tuning_.gears = std::max(1, tuning_.gears);
  tuning_.topSpeedKmh = std::max(1.0f, tuning_.topSpeedKmh);
  tuning_.redlineRpm = std::max(tuning_.idleRpm + 1.0f, tuning_.redlineRpm);
}

bool VehicleController::build() {
  if (impl_->vehicle) return true;
  RigidBody* body = object().get<RigidBody>();
  if (!body) {
    log::error("VehicleController on \"" + object().path() + "\" needs a RigidBody on the same object");
    return false;
  }
  PhysicsWorld* world = PhysicsWorld::of(engine());
  if (!world) return false;

  int found = 0;
  for (int i = 0; i < kWheelCount; ++i) {
    Object* w = findBelow(object(), kWheelNames[static_cast<size_t>(i)]);
    wheels_[static_cast<size_t>(i)] = w;
    if (w) {
      wheelRest_[static_cast<size_t>(i)] = object().inverseTransformPoint(w->position());
      ++found;
    } else {
      log::warning("VehicleController on \"" + object().path() + "\": no wheel object \"" +
                   std::string(kWheelNames[static_cast<size_t>(i)]) + "\"");
    }
  }
  if (found < 3) {
    log::error("VehicleController on \"" + object().path() + "\" has " + std::to_string(found) +
               " wheels; it does not drive");
    return false;
  }

  body_ = body;
  body->setSleepingAllowed(false);
  btRigidBody& rb = physics_internal::bulletBody(*body);
  impl_->chassis = &rb;
  impl_->world = world;
  impl_->raycaster.world = &physics_internal::dynamicsWorld(*world);
  impl_->raycaster.self = &rb;

  const VehicleSuspension& s = suspension_;
  btRaycastVehicle::btVehicleTuning& bt = impl_->btTuning;
  bt.m_suspensionStiffness = s.stiffness;
  bt.m_suspensionCompression = s.compressionDamping;
  bt.m_suspensionDamping = s.relaxationDamping;
  bt.m_maxSuspensionTravelCm = s.travel * 100.0f;
  bt.m_frictionSlip = tuning_.tyreGrip;
  impl_->vehicle = std::make_unique<Impl::Vehicle>(bt, &rb, &impl_->raycaster, *this);
  impl_->vehicle->setCoordinateSystem(0, 1, 2);

  // Wheel slots in the body frame, which sits at the centre of mass.
  const glm::vec3 com = body->centerOfMass();
  for (int i = 0; i < kWheelCount; ++i) {
    if (!wheels_[static_cast<size_t>(i)]) continue;
    glm::vec3 connection = wheelRest_[static_cast<size_t>(i)] + glm::vec3(0.0f, s.restLength, 0.0f) - com;
    btWheelInfo& w = impl_->vehicle->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                              s.restLength, s.wheelRadius, bt, i < 2);
    w.m_rollInfluence = s.rollInfluence;
    // Set by the first ray cast only: until the first physics step the
    // wheels would be placed by whatever the memory held.
    w.m_raycastInfo.m_suspensionLength = s.restLength;
    impl_->bulletIndex[static_cast<size_t>(i)] = impl_->vehicle->getNumWheels() - 1;
  }
  return true;
}

void VehicleController::onEnable() {
  if (!build()) return;
  impl_->addAction();
  enableOrder_ = ++gEnableCounter;
  if (std::find(gLive.begin(), gLive.end(), this) == gLive.end()) gLive.push_back(this);
  placeWheels();
}

void VehicleController::onDisable() {
  impl_->removeAction();
  std::erase(gLive, this);
}

void VehicleController::onDestroy() {
  impl_->removeAction();
  std::erase(gLive, this);
}

// --- input -----------------------------------------------------------------

void VehicleController::feed(const DriveInput& input) {
  const uint64_t frame = clock().frameCount();
  if (fedFrame_ != frame) {
    fedBefore_ = fedFrame_ + 1 == frame ? fed_ : DriveInput{};
    fed_ = DriveInput{};
    fedFrame_ = frame;
  }
  fed_.gas = std::max(fed_.gas, clamp01(input.gas));
  fed_.brake = std::max(fed_.brake, clamp01(input.brake));
  float steer = clampSigned(input.steer);
  if (std::abs(steer) > std::abs(fed_.steer)) fed_.steer = steer;
}

void VehicleController::setHandbrake(float value) { handbrake_ = clamp01(value); }

DriveInput VehicleController::gatherInput() const {
  if (!inputEnabled_) return {};
  const Input& input = engine().input();
  DriveInput in;
  const float vertical = input.axis("Vertical");
  in.gas = std::max(0.0f, vertical);
  in.brake = std::max(0.0f, -vertical);
  if (input.key("Space")) in.brake = 1.0f;
  in.steer = input.axis("Horizontal");
  auto merge = [&in](const DriveInput& f) {
    in.gas = std::max(in.gas, f.gas);
    in.brake = std::max(in.brake, f.brake);
    if (std::abs(f.steer) > std::abs(in.steer)) in.steer = f.steer;
  };
  if (gControlMode == ControlMode::Tilt) merge({0.0f, 0.0f, clampSigned(input.acceleration().x * gTiltSensitivity)});
  // Fed this frame, or in the last one (touch controls feed in their update,
  // after this frame's physics steps).
  const uint64_t frame = clock().frameCount();
  if (fedFrame_ == frame) {
    merge(fed_);
    merge(fedBefore_);
  } else if (fedFrame_ + 1 == frame) {
    merge(fed_);
  }
  in.gas = clamp01(in.gas);
  in.brake = clamp01(in.brake);
  in.steer = clampSigned(in.steer);
  return in;
}

void VehicleController::stopEngine() {
  engineRunning_ = false;
  rpm_ = 0.0f;
}

void VehicleController::startEngine() {
  engineRunning_ = true;
  rpm_ = tuning_.idleRpm;
}

// --- reports ---------------------------------------------------------------

float VehicleController::speedKmh() const {
  RigidBody* b = body_.get();
  if (!b) b = object().get<RigidBody>();
  return b ? b->speed() * 3.6f : 0.0f;
}

float VehicleController::forwardSpeed() const {
  RigidBody* b = body_.get();
  if (!b) b = object().get<RigidBody>();
  return b ? glm::dot(b->velocity(), object().forward()) : 0.0f;
}

int VehicleController::wheelsOnGround() const {
  int n = 0;
  for (int i = 0; i < kWheelCount; ++i) {
    if (btWheelInfo* w = impl_->wheel(i); w && w->m_raycastInfo.m_isInContact) ++n;
  }
  return n;
}

bool VehicleController::isFlipped() const { return object().up().y < kFlippedUp; }

// --- the physics step ------------------------------------------------------

void VehicleController::drive(float dt) {
  btRigidBody& rb = *impl_->chassis;
  btRaycastVehicle& v = *impl_->vehicle;
  if (rb.getInvMass() <= 0.0f) return;
  const float mass = 1.0f / rb.getInvMass();

  // A stiffer body in roll and pitch than its box would have: a car should
  // not tumble from one kerb. Redone whenever the physics module has
  // recomputed the inertia (a new mass, a rebuilt shape).
  if (rb.getInvInertiaDiagLocal() != impl_->stiffenedInvInertia) {
    btVector3 inv = rb.getInvInertiaDiagLocal();
    btVector3 inertia(inv.x() > 0 ? 1.0f / inv.x() : 0.0f, inv.y() > 0 ? 1.0f / inv.y() : 0.0f,
                      inv.z() > 0 ? 1.0f / inv.z() : 0.0f);
    rb.setMassProps(mass, inertia * btVector3(1.6f, 1.2f, 1.6f));
    rb.updateInertiaTensor();
    impl_->stiffenedInvInertia = rb.getInvInertiaDiagLocal();
  }

  DriveInput in = gatherInput();
  if (!engineRunning_) in.gas = 0.0f;
  applied_ = in;

  const btTransform& t = rb.getCenterOfMassTransform();
  const btVector3 fwd = t.getBasis().getColumn(2);
  const float vF = rb.getLinearVelocity().dot(fwd);
  const float vTop = tuning_.topSpeedKmh / 3.6f;

  // Steering: eases towards the input, quicker back to the centre. The lock
  // narrows with speed, and never asks the front tyres for much more than
  // they can give, so a full lock at speed turns hard instead of scrubbing.
  const float target = in.steer;
  const bool returning = std::abs(target) < std::abs(steerInput_) || target * steerInput_ < 0.0f;
  const float rate = (returning ? tuning_.steerReturnRate : tuning_.steerRate) * dt;
  steerInput_ += std::clamp(target - steerInput_, -rate, rate);
  const float speedShare = std::clamp(std::abs(vF) / vTop, 0.0f, 1.0f);
  float lock = glm::radians(tuning_.lowSpeedSteerDegrees +
                            (tuning_.highSpeedSteerDegrees - tuning_.lowSpeedSteerDegrees) * speedShare);
  // A loosened rear lowers what the car as a whole holds.
  const float rearGrip = tuning_.tyreGrip * (tuning_.looseRearGrip + (1.0f - tuning_.looseRearGrip) * handbrake_);
  const float v2 = std::max(vF * vF, 1.0f);
  lock = std::min(lock, std::atan(tuning_.gripSteerLimit * rearGrip * kGravity * wheelBase() / v2));
  steerAngle_ = steerInput_ * lock;

  // Gearbox and revs.
  const int gears = tuning_.gears;
  auto gearTop = [&](int g) { return vTop * kTopGearShare / gearShare(g, gears); };
  int driven = 0, drivenOnGround = 0;
  for (int i = 0; i < kWheelCount; ++i) {
    btWheelInfo* w = impl_->wheel(i);
    if (!w) continue;
    bool isDriven = suspension_.drive == DriveWheels::All || (suspension_.drive == DriveWheels::Front) == (i < 2);
    if (!isDriven) continue;
    ++driven;
    if (w->m_raycastInfo.m_isInContact) ++drivenOnGround;
  }
  if (gear_ < 1) gear_ = 1;
  while (gear_ < gears && std::abs(vF) > kUpshiftAt * gearTop(gear_)) ++gear_;
  while (gear_ > 1 && std::abs(vF) < kDownshiftAt * gearTop(gear_ - 1)) --gear_;

  float engineAccel = 0.0f;  // m/s² along the nose, at the driven wheels
  float brakeAccel = 0.0f;   // m/s² of braking
  const bool reversing = in.brake > in.gas && vF < kStopped;
  if (reversing) {
    gear_ = -1;
    if (vF > -tuning_.reverseTopSpeedKmh / 3.6f) engineAccel = -tuning_.reverseAcceleration * in.brake;
  } else if (in.gas > 0.0f && vF < -kStopped) {
    brakeAccel = tuning_.brakeDeceleration * in.gas;  // gas while rolling back stops first
  } else {
    if (in.brake > 0.0f) brakeAccel = tuning_.brakeDeceleration * in.brake;
    if (in.gas > in.brake) {
      float x = std::abs(vF) / gearTop(gear_);
      engineAccel = tuning_.peakAcceleration * torqueCurve(x) * gearShare(gear_, gears) * in.gas;
    }
  }
  // Holds the car still when nobody drives it.
  if (in.gas == 0.0f && in.brake == 0.0f && std::abs(vF) < 0.5f) brakeAccel = 2.0f;
  if (!inputEnabled_) brakeAccel = std::max(brakeAccel, 5.0f);

  // Revs: from the road speed in gear; free revving with the driven wheels
  // in the air.
  if (!engineRunning_) {
    rpm_ = 0.0f;
  } else {
    float target;
    if (drivenOnGround == 0) {
      target = tuning_.idleRpm + (tuning_.redlineRpm * 0.95f - tuning_.idleRpm) * in.gas;
    } else {
      float top = gear_ < 0 ? tuning_.reverseTopSpeedKmh / 3.6f : gearTop(gear_);
      float launch = tuning_.idleRpm + (tuning_.redlineRpm * 0.35f - tuning_.idleRpm) * std::max(in.gas, in.brake);
      target = std::max(launch, std::abs(vF) / top * tuning_.redlineRpm);
    }
    float follow = 1.0f - std::exp(-12.0f * dt);
    rpm_ += (std::min(target, tuning_.redlineRpm) - rpm_) * follow;
  }

  // Tyres: the handbrake input loosens the rear's grip (above).
  for (int i = 0; i < kWheelCount; ++i) {
    btWheelInfo* w = impl_->wheel(i);
    if (!w) continue;
    const bool front = i < 2;
    const bool isDriven = suspension_.drive == DriveWheels::All || (suspension_.drive == DriveWheels::Front) == front;
    w->m_frictionSlip = (front ? tuning_.tyreGrip : rearGrip) * impl_->surfaceUnder(i).grip;
    w->m_maxSuspensionForce = mass * kGravity * 8.0f;
    w->m_rollInfluence = suspension_.rollInfluence;
    w->m_engineForce = isDriven && driven > 0 ? engineAccel * mass / static_cast<float>(driven) : 0.0f;
    // Bullet's brake is an impulse limit per step, shared by the wheels on
    // the ground.
    const float share = front ? tuning_.brakeFrontShare : 1.0f - tuning_.brakeFrontShare;
    w->m_brake = brakeAccel > 0.0f ? brakeAccel * mass * dt * share * 0.5f : 0.0f;
    if (front) v.setSteeringValue(steerAngle_, impl_->bulletIndex[static_cast<size_t>(i)]);
  }
}

void VehicleController::assist(float dt) {
  btRigidBody& rb = *impl_->chassis;
  if (rb.getInvMass() <= 0.0f) return;
  const float mass = 1.0f / rb.getInvMass();
  const btTransform& t = rb.getCenterOfMassTransform();
  const btVector3 up = t.getBasis().getColumn(1);
  const btVector3 fwd = t.getBasis().getColumn(2);
  const btVector3 worldUp(0, 1, 0);
  const int onGround = wheelsOnGround();
  btVector3 vel = rb.getLinearVelocity();
  const float speed = vel.length();
  const float vTop = tuning_.topSpeedKmh / 3.6f;

  // Anti-roll: the more compressed side of an axle lifts the other.
  for (int axle = 0; axle < 2; ++axle) {
    btWheelInfo* l = impl_->wheel(axle * 2);
    btWheelInfo* r = impl_->wheel(axle * 2 + 1);
    if (!l || !r) continue;
    auto compression = [this](const btWheelInfo& w) {
      return w.m_raycastInfo.m_isInContact ? suspension_.restLength - w.m_raycastInfo.m_suspensionLength : 0.0f;
    };
    float diff = compression(*l) - compression(*r);
    btVector3 impulse = up * (suspension_.antiRoll * mass * diff * dt);
    if (l->m_raycastInfo.m_isInContact) rb.applyImpulse(impulse, l->m_raycastInfo.m_hardPointWS - t.getOrigin());
    if (r->m_raycastInfo.m_isInContact) rb.applyImpulse(-impulse, r->m_raycastInfo.m_hardPointWS - t.getOrigin());
  }

  // Air drag, rolling resistance and engine braking slow the car along its path.
  if (speed > 1e-4f) {
    float decel = tuning_.dragAtTopSpeed * (speed / vTop) * (speed / vTop);
    if (onGround > 0) {
      decel += tuning_.rollingResistance;
      // Each wheel on a draggy surface (grass) adds its share.
      for (int i = 0; i < kWheelCount; ++i) decel += impl_->surfaceUnder(i).drag / kWheelCount;
      if (applied_.gas == 0.0f && gear_ > 0) decel += tuning_.engineBraking;
    }
    float dv = std::min(decel * dt, speed);
    rb.setLinearVelocity(vel - vel / speed * dv);
  }
  // Downforce keeps a fast car on the road; not in the air, where it would
  // shorten every jump.
  if (onGround >= 2) {
    rb.applyCentralImpulse(-up * (tuning_.downforce * speed * speed * mass * dt));
  }

  btVector3 w = rb.getAngularVelocity();
  if (onGround == 0) {
    // Airborne: pitch and roll settle, and the car turns its wheels down,
    // so jumps land on four wheels. Yaw about the world's up is kept.
    btVector3 yaw = worldUp * w.dot(worldUp);
    btVector3 tumble = (w - yaw) * (1.0f / (1.0f + tuning_.airPitchRollDamping * dt));
    btVector3 axis = up.cross(worldUp);
    float sinAngle = axis.length();
    float angle = std::atan2(sinAngle, up.dot(worldUp));
    if (sinAngle > 1e-4f) tumble += axis / sinAngle * (tuning_.airRighting * angle * dt);
    rb.setAngularVelocity(yaw + tumble);
  } else if (onGround >= 3) {
    // Yaw assist: lets a slide happen but catches a spin. The allowance
    // grows with a loosened rear, so a handbrake slide still swings out.
    float vF = vel.dot(fwd);
    float gripYaw = tuning_.tyreGrip * kGravity / std::max(std::abs(vF), 1.0f);
    float wanted = std::clamp(vF * std::tan(steerAngle_) / wheelBase(), -gripYaw, gripYaw);
    float yawRate = w.dot(up);
    float excess = yawRate - wanted;
    float allowed = 0.4f + 0.5f * (1.0f - handbrake_);
    if (std::abs(excess) > allowed) {
      float over = (std::abs(excess) - allowed) * (excess > 0 ? 1.0f : -1.0f);
      float cut = over * (1.0f - std::exp(-tuning_.yawAssist * dt));
      rb.setAngularVelocity(w - up * cut);
    }
  }
}

float VehicleController::wheelBase() const {
  btWheelInfo* front = impl_->wheel(0) ? impl_->wheel(0) : impl_->wheel(1);
  btWheelInfo* rear = impl_->wheel(2) ? impl_->wheel(2) : impl_->wheel(3);
  if (!front || !rear) return 2.5f;
  return std::max(1.0f, std::abs(front->m_chassisConnectionPointCS.z() - rear->m_chassisConnectionPointCS.z()));
}

// --- frame -----------------------------------------------------------------

void VehicleController::placeWheels() {
  if (!impl_->vehicle) return;
  const glm::vec3 com = body_ ? body_->centerOfMass() : glm::vec3(0.0f);
  const glm::quat rot = object().rotation();
  // The car's pose once for all four wheels (the same bits as asking it per
  // wheel); a wheel hung straight on the car is placed in it directly.
  const Object::Pose car = object().worldPose();
  // Likewise the pose of what holds the other wheels (one object for all,
  // usually): setPosition and setRotation would each walk up to it again.
  const Object* holder = nullptr;
  Object::Pose held;
  for (int i = 0; i < kWheelCount; ++i) {
    Object* w = wheels_[static_cast<size_t>(i)].get();
    btWheelInfo* info = impl_->wheel(i);
    if (!w || !info) continue;
    float length = info->m_raycastInfo.m_suspensionLength;
    if (!(length > 0.0f)) length = suspension_.restLength;
    glm::vec3 local = toGlm(info->m_chassisConnectionPointCS) + com - glm::vec3(0.0f, length, 0.0f);
    glm::quat spin = glm::angleAxis(static_cast<float>(info->m_rotation), glm::vec3(1, 0, 0));
    glm::quat steer = glm::angleAxis(static_cast<float>(info->m_steering), glm::vec3(0, 1, 0));
    const glm::vec3 at = Object::transformPoint(car, local);
    const glm::quat turned = rot * steer * spin;
    if (w->parent() == &object()) {
      w->setLocalPosition(Object::inverseTransformPoint(car, at));
      w->setLocalRotation(glm::inverse(car.rotation) * turned);
    } else if (const Object* p = w->parent()) {
      if (p != holder) {
        holder = p;
        held = p->worldPose();
      }
      w->setLocalPosition(Object::inverseTransformPoint(held, at));
      w->setLocalRotation(glm::inverse(held.rotation) * turned);
      if (w->childCount() > 0) holder = nullptr;  // it may hold the next one
    } else {
      w->setPosition(at);
      w->setRotation(turned);
    }
  }
}

void VehicleController::update() {
  if (!impl_->vehicle) return;
  placeWheels();

  // A car left on its roof or side gets back on its wheels.
  RigidBody* b = body_.get();
  if (autoRecover && b && isFlipped() && b->speed() < 2.0f && wheelsOnGround() < 2) {
    flippedTime_ += clock().deltaTime();
    if (flippedTime_ >= recoverAfterSeconds) recover();
  } else {
    flippedTime_ = 0.0f;
  }
}

void VehicleController::putBack(const glm::vec3& position, const glm::quat& rotation) {
  object().setPosition(position);
  object().setRotation(rotation);
  if (RigidBody* b = body_ ? body_.get() : object().get<RigidBody>()) {
    b->setVelocity(glm::vec3(0.0f));
    b->setAngularVelocity(glm::vec3(0.0f));
  }
  steerInput_ = 0.0f;
  steerAngle_ = 0.0f;
  gear_ = 1;
  flippedTime_ = 0.0f;
  if (impl_->vehicle) {
    for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i) {
      btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
      w.m_steering = 0.0f;
      w.m_deltaRotation = 0.0f;
      w.m_raycastInfo.m_suspensionLength = suspension_.restLength;
    }
    placeWheels();
  }
}

void VehicleController::recover() {
  glm::vec3 f = object().forward();
  f.y = 0.0f;
  if (glm::length(f) < 1e-3f) {
    // Nose straight up or down: the roof shows the way it was going.
    f = -object().up();
    f.y = 0.0f;
  }
  if (glm::length(f) < 1e-3f) f = glm::vec3(0, 0, 1);
  f = glm::normalize(f);
  glm::quat heading = glm::quatLookAtLH(f, glm::vec3(0, 1, 0));
  log::info("VehicleController: \"" + object().path() + "\" put back on its wheels");
  putBack(object().position() + glm::vec3(0.0f, 1.0f, 0.0f), heading);
}

}  // namespace sl
