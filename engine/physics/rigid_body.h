#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace sl {

enum class ForceMode {
  Force,           // mass-dependent, spread over the next step
  Acceleration,    // mass-independent, spread over the next step
  Impulse,         // mass-dependent, at once
  VelocityChange,  // mass-independent, at once
};

// Axes held still, in world space (bit flags).
enum RigidBodyConstraints : uint32_t {
  kConstraintsNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// A simulated body. Its shape is every enabled, non-trigger collider on its
// object and on children that have no RigidBody of their own, placed where
// they sit relative to the body when the shape is built; call
// syncTransform() after moving child colliders relative to the body.
//
// Dynamic bodies are moved by the world and write their pose to the object
// after each step; setting the object's position or rotation from game code
// teleports the body at the next step (velocity is kept: zero it as well for
// a reset). Kinematic bodies follow their object and push dynamic ones.
// Velocities are world-space, metres and radians per second. A disabled
// RigidBody takes its colliders out of the world with it; a destroyed one
// leaves them to the next body above, or to static geometry. A body under a
// moving parent is not supported: the parent's motion reads as a teleport.
class RigidBody : public Component {
 public:
  static constexpr float kDefaultMass = 1.0f;

  RigidBody();
  ~RigidBody() override;

  float mass() const { return mass_; }
  // Also recomputes the inertia from the current shape; velocity is kept.
  void setMass(float mass);
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Linear and angular drag per second: v *= 1 / (1 + drag × dt) each step.
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);

  uint32_t constraints() const { return constraints_; }
  void setConstraints(uint32_t constraints);
  void setFreezeRotation(bool freeze) { setConstraints(freeze ? constraints_ | kFreezeRotation : constraints_ & ~kFreezeRotation); }

  // A resting body may sleep (costs nothing, wakes on contact, force or a
  // velocity change). Off keeps it simulated every step.
  bool sleepingAllowed() const { return sleepingAllowed_; }
  void setSleepingAllowed(bool allowed);
  bool isSleeping() const;
  void wakeUp();

  // Centre of mass in the object's local frame (not scaled); the origin by
  // default, not the colliders' centroid. A low centre keeps cars upright.
  const glm::vec3& centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(const glm::vec3& local);
  glm::vec3 worldCenterOfMass() const;

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& w);
  float speed() const { return glm::length(velocity()); }
  // Velocity of a world point moving with the body.
  glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;

  void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  // The force in the object's local axes.
  void addRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `position`: magnitude `force` at the centre falling
  // linearly to 0 at `radius` (radius <= 0: full force at any distance),
  // measured to the body's centre of mass; none beyond the radius. The
  // direction runs from the centre, lowered by upwardsModifier, to the
  // body's centre of mass, so a positive modifier throws bodies upwards.
  // Applied once, at the centre of mass, in the given mode.
  void addExplosionForce(float force, const glm::vec3& position, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // Kinematic bodies: where to be at the next step (moves the object now).
  void movePosition(const glm::vec3& worldPosition);
  void moveRotation(const glm::quat& worldRotation);

  // Takes the object's pose now and rebuilds the shape from the colliders.
  void syncTransform();

  uint64_t physicsId() const { return id_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  struct State;  // Bullet side, see bullet_internal.h
  State& state() const { return *state_; }

 private:
  uint64_t id_;
  float mass_ = kDefaultMass;
  bool kinematic_ = false;
  bool useGravity_ = true;
  bool sleepingAllowed_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  uint32_t constraints_ = kConstraintsNone;
  glm::vec3 centerOfMass_{0.0f};
  std::unique_ptr<State> state_;
};

}  // namespace sl
