/*
 * Keeps a collider's settings and tells the physics world when what Bullet holds no longer matches
 * them. Most setters check the value, store it, then call shapeChanged(), which notifies the world
 * and drops the built shape; nothing is built here. onEnable() joins the world, while disabling,
 * destruction and the destructor leave it.
 */
#include "engine/physics/collider.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace sl {
namespace {

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void badValue(const Collider& c, const char* what) {
  log::warning(std::string("Physics: bad ") + what + " on collider of \"" + c.object().path() +
               "\"; value ignored");
}

}  // namespace

// owner.body stays null here; the world side fills in what depends on the hierarchy.
Collider::Collider() : id_(physics_internal::nextPhysicsId()), state_(std::make_unique<State>()) {
  state_->owner.collider = this;
}

Collider::~Collider() {
  // The world may be gone before the collider, hence the null test on top of the flag.
  if (state_->registered) {
    if (PhysicsWorld* w = state_->world.get()) w->impl().removeCollider(*this);
  }
}

RigidBody* Collider::attachedRigidBody() const { return state_->body; }

// Call it after storing the new value. A collider that is not registered just loses its shape.
void Collider::shapeChanged() {
  // Out of the world first: Bullet may still point at the old shape.
  if (state_->registered) {
    if (PhysicsWorld* w = state_->world.get()) w->impl().colliderChanged(*this);
  }
  // The shape refers to the triangle data in `mesh`, so it goes first.
  state_->shape.reset();
  state_->mesh.reset();
}

void Collider::setCenter(const glm::vec3& c) {
  if (!finite(c)) return badValue(*this, "center");
  center_ = c;
  shapeChanged();
}

void Collider::setTrigger(bool trigger) {
  // An unchanged flag returns early to spare a rebuild.
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  shapeChanged();
}

void Collider::setSurface(const Surface& s) {
  // NaN compares false with everything, so the sign tests alone would let it through.
  if (!std::isfinite(s.grip) || !std::isfinite(s.drag) || s.grip < 0.0f || s.drag < 0.0f) {
    return badValue(*this, "surface");
  }
  // No shapeChanged() here: the surface is not part of the Bullet shape, so nothing needs
  // rebuilding.
  surface_ = s;
}

void Collider::setQueryOnly(bool queryOnly) {
  if (queryOnly == queryOnly_) return;
  queryOnly_ = queryOnly;
  shapeChanged();
}

void Collider::setFriction(float f) {
  if (!std::isfinite(f) || f < 0.0f) return badValue(*this, "friction");
  friction_ = f;
  shapeChanged();
}

void Collider::setRestitution(float r) {
  if (!std::isfinite(r) || r < 0.0f) return badValue(*this, "restitution");
  restitution_ = r;
  shapeChanged();
}

void Collider::syncTransform() {
  if (!state_->registered) return;
  PhysicsWorld* w = state_->world.get();
  if (!w) return;
  // Static geometry whose scale is unchanged just moves; anything else is
  // rebuilt at the next step.
  if (state_->inWorld && !state_->body && state_->builtScale == glm::abs(object().lossyScale())) {
    w->impl().placeCollider(*this);
    return;
  }
  w->impl().colliderChanged(*this);
  state_->shape.reset();
  state_->mesh.reset();
}

// Without a world the collider stays unregistered, and later changes only touch its own fields.
void Collider::onEnable() {
  PhysicsWorld* w = PhysicsWorld::of(engine());
  if (!w) return;
  state_->world = w;
  w->impl().addCollider(*this);
}

void Collider::onDisable() {
  if (PhysicsWorld* w = state_->world.get()) w->impl().removeCollider(*this);
}

// This can follow onDisable(), so removeCollider() must accept a collider that has already been
// removed.
void Collider::onDestroy() {
  if (PhysicsWorld* w = state_->world.get()) w->impl().removeCollider(*this);
}

void BoxCollider::setSize(const glm::vec3& size) {
  if (!finite(size)) return badValue(*this, "box size");
  // Signs are dropped: (-2,1,3) is stored as (2,1,3).
  size_ = glm::abs(size);
  shapeChanged();
}

void SphereCollider::setRadius(float r) {
  if (!std::isfinite(r) || r < 0.0f) return badValue(*this, "sphere radius");
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
  if (!std::isfinite(r) || r < 0.0f) return badValue(*this, "capsule radius");
  radius_ = r;
  shapeChanged();
}

// Not checked against the radius: with radius 0.5, a height of 0.8 is stored as given.
void CapsuleCollider::setHeight(float h) {
  if (!std::isfinite(h) || h < 0.0f) return badValue(*this, "capsule height");
  height_ = h;
  shapeChanged();
}

void CapsuleCollider::setAxis(Axis a) {
  axis_ = a;
  shapeChanged();
}

void ConvexCollider::setPoints(std::vector<glm::vec3> points) {
  points_ = std::move(points);
  shapeChanged();
}

// Both lists are replaced before the one rebuild request, so indices are never paired with the
// previous vertices.
void MeshCollider::setMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeChanged();
}

}  // namespace sl
