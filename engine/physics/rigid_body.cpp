/*
 * Puts a Bullet rigid body behind a component, which owns that body from construction on, so
 * settings and velocities can be stored before a world is there. Setters check their input, keep
 * their own copy and then either write to the Bullet body at once or mark it dirty in the world
 * for a later rebuild. Continuous forces and torques add up in the shared state until the fixed
 * step uses them, while impulses change the velocity immediately. Enabling looks up the engine's
 * world and registers the body there; disabling, destruction and the destructor all ask for its
 * removal.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace sl {

using physics_internal::toBt;
using physics_internal::toGlm;

namespace {

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Stops NaN and infinity before they reach the solver, where one bad value would spread through
// velocity and pose. Callers must return when this is false; the warning is already logged.
bool checkVec(const RigidBody& b, const glm::vec3& v, const char* what) {
  if (finite(v)) return true;
  log::warning(std::string("Physics: non-finite ") + what + " on \"" + b.object().path() + "\"; ignored");
  return false;
}

// Bullet multiplies motion per axis by this factor, so a set bit gives 0 (frozen) and a clear bit
// 1 (free). With only the y bit set the result is (1, 0, 1).
btVector3 factor(uint32_t constraints, uint32_t x, uint32_t y, uint32_t z) {
  return btVector3(constraints & x ? 0.0f : 1.0f, constraints & y ? 0.0f : 1.0f, constraints & z ? 0.0f : 1.0f);
}

}  // namespace

// The empty shape stands in until there is a real one, and setMass compares against it to tell the
// two apart. World gravity is switched off on the body because gravity is set per body through
// applyBodyGravity, which lets setUseGravity work on one body alone.
RigidBody::RigidBody() : id_(physics_internal::nextPhysicsId()), state_(std::make_unique<State>()) {
  State& s = *state_;
  s.owner.body = this;
  s.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(kDefaultMass, nullptr, s.empty.get(), btVector3(0.1f, 0.1f, 0.1f));
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setUserPointer(&s.owner);
  s.body->setFlags(s.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  s.body->setSleepingThresholds(0.1f, 0.1f);
}

RigidBody::~RigidBody() {
  // Also when it is no longer in the world: it may still be queued there.
  if (PhysicsWorld* w = state_->world.get()) w->impl().removeBody(*this);
}

void RigidBody::setMass(float mass) {
  if (!std::isfinite(mass) || mass <= 0.0f) {
    log::warning("Physics: mass " + std::to_string(mass) + " on \"" + object().path() +
                 "\" is not positive; kept " + std::to_string(mass_));
    return;
  }
  mass_ = mass;
  btRigidBody& b = *state_->body;
  if (kinematic_) return;
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = b.getCollisionShape();
  if (shape && shape != state_->empty.get()) {
    shape->calculateLocalInertia(mass, inertia);
  } else {
    inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m sphere
  }
  b.setMassProps(mass, inertia);
  b.updateInertiaTensor();
  // Bullet stores gravity as a force worked out from the mass at that moment, so a new mass needs
  // it set again.
  if (PhysicsWorld* w = state_->world.get()) w->impl().applyBodyGravity(*this);
  b.activate(true);
}

void RigidBody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!state_->registered) return;
  if (PhysicsWorld* w = state_->world.get()) w->impl().markBodyDirty(*this);
}

void RigidBody::setUseGravity(bool use) {
  useGravity_ = use;
  if (PhysicsWorld* w = state_->world.get()) w->impl().applyBodyGravity(*this);
  state_->body->activate(true);
}

// Only stored here; the world's fixed step applies it.
void RigidBody::setDrag(float drag) {
  if (!std::isfinite(drag) || drag < 0.0f) {
    log::warning("Physics: negative drag on \"" + object().path() + "\"; ignored");
    return;
  }
  drag_ = drag;
}

void RigidBody::setAngularDrag(float drag) {
  if (!std::isfinite(drag) || drag < 0.0f) {
    log::warning("Physics: negative angular drag on \"" + object().path() + "\"; ignored");
    return;
  }
  angularDrag_ = drag;
}

// Unknown bits are masked off. Freezing position y on a body moving at (3, 2, 1) leaves (3, 0, 1).
void RigidBody::setConstraints(uint32_t constraints) {
  constraints_ = constraints & kFreezeAll;
  btRigidBody& b = *state_->body;
  btVector3 lin = factor(constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
  btVector3 ang = factor(constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
  b.setLinearFactor(lin);
  b.setAngularFactor(ang);
  // Freezing also stops what is already moving about those axes.
  b.setLinearVelocity(b.getLinearVelocity() * lin);
  b.setAngularVelocity(b.getAngularVelocity() * ang);
}

// The forced call is needed because Bullet's plain setActivationState refuses to leave
// DISABLE_DEACTIVATION, so sleeping could not be allowed again.
void RigidBody::setSleepingAllowed(bool allowed) {
  sleepingAllowed_ = allowed;
  btRigidBody& b = *state_->body;
  if (kinematic_) return;
  if (allowed) {
    b.forceActivationState(ACTIVE_TAG);
  } else {
    b.forceActivationState(DISABLE_DEACTIVATION);
  }
}

bool RigidBody::isSleeping() const { return state_->body->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::wakeUp() { state_->body->activate(true); }

void RigidBody::setCenterOfMass(const glm::vec3& local) {
  if (!checkVec(*this, local, "centre of mass")) return;
  centerOfMass_ = local;
  if (!state_->registered) return;
  if (PhysicsWorld* w = state_->world.get()) w->impl().markBodyDirty(*this);
}

// In the world Bullet's pose counts; before that the point comes from the object's pose, rotated
// but not scaled.
glm::vec3 RigidBody::worldCenterOfMass() const {
  if (state_->inWorld) return toGlm(state_->body->getCenterOfMassPosition());
  return object().position() + object().rotation() * centerOfMass_;
}

glm::vec3 RigidBody::velocity() const { return toGlm(state_->body->getLinearVelocity()); }

// The linear factor keeps frozen axes at zero. Setting zero does not wake a sleeping body.
void RigidBody::setVelocity(const glm::vec3& v) {
  if (kinematic_ || !checkVec(*this, v, "velocity")) return;
  btRigidBody& b = *state_->body;
  b.setLinearVelocity(toBt(v) * b.getLinearFactor());
  if (v != glm::vec3(0.0f)) b.activate(true);
}

glm::vec3 RigidBody::angularVelocity() const { return toGlm(state_->body->getAngularVelocity()); }

void RigidBody::setAngularVelocity(const glm::vec3& w) {
  if (kinematic_ || !checkVec(*this, w, "angular velocity")) return;
  btRigidBody& b = *state_->body;
  b.setAngularVelocity(toBt(w) * b.getAngularFactor());
  if (w != glm::vec3(0.0f)) b.activate(true);
}

// Adds the spin's share, the cross product of angular velocity and lever arm: spin (0, 2, 0) at 3
// m along x adds (0, 0, -6).
glm::vec3 RigidBody::pointVelocity(const glm::vec3& worldPoint) const {
  return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void RigidBody::addForce(const glm::vec3& force, ForceMode mode) {
  addForceAtPosition(force, worldCenterOfMass(), mode);
}

void RigidBody::addRelativeForce(const glm::vec3& force, ForceMode mode) {
  addForce(object().rotation() * force, mode);
}

// Acceleration 2 on a 1200 kg body becomes a force of 2400. The lever arm is measured from the
// centre of mass, so a push through that centre gives no torque.
void RigidBody::addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  if (kinematic_ || !checkVec(*this, force, "force") || !checkVec(*this, worldPoint, "force position")) return;
  State& s = *state_;
  btRigidBody& b = *s.body;
  // The mass-independent modes are the mass-dependent ones times the mass.
  btVector3 f = toBt(force);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= mass_;
  btVector3 r = toBt(worldPoint - worldCenterOfMass());
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    s.force += f;
    s.torque += r.cross(f);
  } else {
    b.applyImpulse(f, r);
  }
  b.activate(true);
}

void RigidBody::addTorque(const glm::vec3& torque, ForceMode mode) {
  if (kinematic_ || !checkVec(*this, torque, "torque")) return;
  State& s = *state_;
  btRigidBody& b = *s.body;
  btVector3 t = toBt(torque);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Bullet keeps the inverse inertia, so it is inverted back here; an axis with inverse 0 cannot
    // turn and gets 0 instead of a division by zero.
    btVector3 inv = b.getInvInertiaDiagLocal();
    btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0);
    // Local principal inertia applied in the body frame.
    const btMatrix3x3& basis = b.getWorldTransform().getBasis();
    // Read from the right: world to body frame, scale by inertia per axis, then back to world.
    t = basis * (inertia * (basis.transpose() * t));
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    s.torque += t;
  } else {
    b.applyTorqueImpulse(t);
  }
  b.activate(true);
}

void RigidBody::addRelativeTorque(const glm::vec3& torque, ForceMode mode) {
  addTorque(object().rotation() * torque, mode);
}

// Strength falls off linearly: force 500, radius 10 and distance 4 give 300, and at the radius or
// beyond nothing happens. A radius of zero or less means full strength at any distance. The
// upwards modifier lowers only the point the push comes from, not the one used for the falloff.
void RigidBody::addExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !checkVec(*this, position, "explosion centre")) {
    log::warning("Physics: bad explosion on \"" + object().path() + "\"; ignored");
    return;
  }
  glm::vec3 com = worldCenterOfMass();
  float distance = glm::length(com - position);
  float scale = 1.0f;
  if (radius > 0.0f) {
    if (distance >= radius) return;
    scale = 1.0f - distance / radius;
  }
  glm::vec3 from = position - glm::vec3(0.0f, upwardsModifier, 0.0f);
  glm::vec3 dir = com - from;
  float len = glm::length(dir);
  // A body sitting on the centre is thrown straight up.
  dir = len > 1e-6f ? dir / len : glm::vec3(0.0f, 1.0f, 0.0f);
  addForce(dir * (force * scale), mode);
}

// Moves the object, not the Bullet body; the next fixed step carries the pose over, as a teleport
// if the body is dynamic.
void RigidBody::movePosition(const glm::vec3& worldPosition) {
  if (!checkVec(*this, worldPosition, "position")) return;
  object().setPosition(worldPosition);
}

void RigidBody::moveRotation(const glm::quat& worldRotation) {
  if (!std::isfinite(worldRotation.w) || !checkVec(*this, glm::vec3(worldRotation.x, worldRotation.y, worldRotation.z), "rotation")) return;
  object().setRotation(worldRotation);
}

// An unregistered body needs nothing, as it takes its object's pose on entering the world.
void RigidBody::syncTransform() {
  if (!state_->registered) return;
  if (PhysicsWorld* w = state_->world.get()) w->impl().markBodyDirty(*this);
}

void RigidBody::onEnable() {
  PhysicsWorld* w = PhysicsWorld::of(engine());
  if (!w) return;
  state_->world = w;
  w->impl().addBody(*this);
}

void RigidBody::onDisable() {
  if (PhysicsWorld* w = state_->world.get()) w->impl().removeBody(*this);
}

// May follow onDisable and precede the destructor, so removeBody has to accept a body that was
// already removed.
void RigidBody::onDestroy() {
  if (PhysicsWorld* w = state_->world.get()) w->impl().removeBody(*this);
}

}  // namespace sl
