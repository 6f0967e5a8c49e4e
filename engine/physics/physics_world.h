#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace sl {

class Collider;
class RigidBody;

// Whether a query sees trigger volumes.
enum class QueryTriggers { Ignore, Collide };
// Whether a query sees moving bodies or only the static world.
enum class QueryBodies { All, StaticOnly };

struct RaycastHit {
  Object* object = nullptr;        // the collider's object
  Collider* collider = nullptr;
  RigidBody* rigidBody = nullptr;  // null for static geometry
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

// The rigid-body world on Bullet: one per engine. Install it once, right
// after creating the engine and before building scenes:
//
//     sl::PhysicsWorld& physics = sl::PhysicsWorld::install(engine);
//
// (the same as engine.install<sl::PhysicsWorld>(); the engine owns it and
// destroys it after every object). Colliders and bodies find it through
// PhysicsWorld::of(engine); without one they log once and take no part.
//
// Each fixed step (Engine::frame, after the components' fixed updates):
//  1. pending changes are applied: colliders and bodies enabled since the
//     last step enter the world with their object's pose, changed shapes
//     are rebuilt;
//  2. kinematic bodies take their object's pose; a dynamic body whose
//     object was moved by game code since the last step is teleported;
//     drag and the forces added since the last step are applied;
//  3. exactly one Bullet step of the fixed length, no substeps;
//  4. dynamic bodies write their pose back to their object;
//  5. trigger overlaps are gathered and reported (see below).
//
// Static geometry (a collider with no RigidBody above it) takes its
// object's pose when it enters the world and when syncTransform() is
// called on it; it does not watch its object every step, which would cost
// a world-pose walk per collider per step for whole courses. Anything that
// moves every frame should carry a kinematic RigidBody instead.
//
// Triggers: a trigger collider reports, per (trigger, other body) pair,
// enter on the first step the two overlap, stay on each following step
// while they overlap, and exit on the first step they no longer do. A body
// or collider that is hidden, disabled or destroyed stops overlapping at
// once, so the next step sends exit to whichever side is still active: a
// missing exit would leave "inside" flags (a ghost overlap, a nitro lane)
// stuck for the rest of the run. Exit is skipped only when
// the other side's object no longer exists, as there is nothing to name.
// Messages go first to the volume's object (and the object of the
// RigidBody it rides on, if another), with the other body's object as
// `other`, then to the other body's object with the volume's object as
// `other`. Several colliders of one body in one volume count once: the
// "other body" is the RigidBody, or a lone static collider. Trigger against
// trigger and static against static are not reported. Pairs are reported in
// the order of stable creation ids, so runs repeat exactly. Overlaps are
// the ones Bullet finds at the start of its step, before it moves bodies,
// so reports trail the poses by one step.
class PhysicsWorld : public EngineSystem, public RefTarget {
 public:
  static constexpr float kGravity = -9.81f;

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  static PhysicsWorld& install(Engine& engine);
  // The engine's world, or null when none was installed.
  static PhysicsWorld* of(Engine& engine);

  Engine& engine() const { return *engine_; }

  glm::vec3 gravity() const { return gravity_; }
  void setGravity(const glm::vec3& g);

  // Closest hit along dir (normalised here) within maxDistance. `ignore`
  // skips one body, e.g. a vehicle casting its own wheel rays.
  std::optional<RaycastHit> raycast(const glm::vec3& from, const glm::vec3& dir, float maxDistance,
                                    QueryTriggers triggers = QueryTriggers::Ignore,
                                    const RigidBody* ignore = nullptr);
  // First hit of a sphere of `radius` swept from `from` along dir (normalised
  // here) within maxDistance; `distance` is how far its centre got before
  // touching. A sphere that already touches something at `from` hits at 0.
  std::optional<RaycastHit> sphereCast(const glm::vec3& from, const glm::vec3& dir, float radius, float maxDistance,
                                       QueryTriggers triggers = QueryTriggers::Ignore,
                                       QueryBodies bodies = QueryBodies::All, const RigidBody* ignore = nullptr);
  // Every collider overlapping the sphere, each once, in creation order.
  std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius,
                                       QueryTriggers triggers = QueryTriggers::Ignore);

  // Applies pending changes now; steps and queries call it themselves.
  void flush();

  uint64_t stepCount() const { return stepCount_; }

  void onFixedStep(float dt) override;
  void onSceneCleared() override;

  // Internal state; its type is only known to engine/physics/bullet_internal.h.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void adoptLive();

  Engine* engine_;
  glm::vec3 gravity_{0.0f, kGravity, 0.0f};
  uint64_t stepCount_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
