/*
 * Arms one blast on being enabled, fires it from the next fixedUpdate at the position held when
 * enabled, and schedules the object's own destruction. Being enabled again arms it anew.
 */
#include "game/gameplay/child_count.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/game_manager.h"

namespace game {

void ChildCount::onEnable() {
  centre_ = object().position();
  pending_ = true;
  invoke([this] { Deattch(); }, kRemoveAfter);
}

void ChildCount::fixedUpdate() {
  if (!pending_) return;
  // Cleared first, so later steps do nothing until the next onEnable.
  pending_ = false;
  blast(centre_);
}

void ChildCount::blast(const glm::vec3& p) {
  glm::vec3 ahead(0.0f);
  // Without a vehicle this stays zero, and bodies get the explosion's force alone.
  if (GameManager* gm = GameManager::instance.get(); gm && gm->ActiveVehicle) ahead = gm->ActiveVehicle->forward();
  sl::PhysicsWorld* world = sl::PhysicsWorld::of(engine());
  if (!world) return;
  // Once per collider in range: a body with several pieces is pushed once
  // for each of them.
  for (sl::Collider* c : world->overlapSphere(p, radius)) {
    sl::RigidBody* body = c->attachedRigidBody();
    if (!body) continue;
    body->addExplosionForce(power, p, radius, kUpwardsModifier, sl::ForceMode::Force);
    body->addForce(ahead * kPush, sl::ForceMode::Force);
  }
}

void ChildCount::Deattch() { engine().destroy(object()); }

}  // namespace game
