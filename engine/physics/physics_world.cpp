/*
 * Keeps a Bullet world in step with the engine's objects and answers ray, sphere sweep and overlap
 * queries against it. Changes to colliders and bodies are queued, and flush turns the queues into
 * Bullet shapes and objects; the fixed step and the queries run it first, so they see current
 * geometry. A tick goes from flush to preStep (object poses, drag and stored forces into Bullet),
 * one Bullet step, postStep (body poses back to the objects) and last reportTriggers, which calls
 * into game code. Owner records lead from a Bullet object back to its collider or body. A
 * process-wide list of engine and world pairs is how a world is looked up.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace sl {

using namespace physics_internal;

namespace physics_internal {

// Ids count up from 1, so a call never repeats an earlier id and never gives 0.
uint64_t nextPhysicsId() {
  static uint64_t next = 1;
  return next++;
}

// A collider with its own Bullet object is returned at once, whatever the index, so a mesh's
// triangle index does no harm here. For a body the index picks a part, in the order rebuildBody
// filled `parts`: with three parts, 2 gives the last, while -1 or 3 gives null. A lone part needs
// no index, since its shape may sit on the body without a compound around it.
Collider* colliderOf(const btCollisionObject* o, int childIndex) {
  Owner* owner = ownerOf(o);
  if (!owner) return nullptr;
  if (owner->collider) return owner->collider;
  if (!owner->body) return nullptr;
  const auto& parts = owner->body->state().parts;
  if (parts.empty()) return nullptr;
  if (parts.size() == 1) return parts[0];
  return childIndex >= 0 && static_cast<size_t>(childIndex) < parts.size() ? parts[childIndex] : nullptr;
}

bool isTrigger(const btCollisionObject* o) {
  Owner* owner = ownerOf(o);
  return owner && owner->collider && owner->collider->isTrigger();
}

btDiscreteDynamicsWorld& dynamicsWorld(PhysicsWorld& world) { return world.impl().world; }

// The flush comes first because a queued rebuild resets the body's pose, shape and flags, and
// zeroes a kinematic body's velocity. What a caller set on a body still waiting in the queue could
// be overwritten. With no world the body is handed out as it stands.
btRigidBody& bulletBody(RigidBody& body) {
  if (PhysicsWorld* w = body.state().world.get()) w->flush();
  return *body.state().body;
}

// Bullet keeps a body's origin at its centre of mass, so the object's position is shifted by that
// centre turned into the world. An unturned object at height 2 with its centre of mass at (0,
// -0.5, 0) gives a body origin at height 1.5.
btTransform objectToBody(const RigidBody& body, const glm::vec3& pos, const glm::quat& rot) {
  return btTransform(toBt(rot), toBt(pos + rot * body.centerOfMass()));
}

void bodyToObject(const RigidBody& body, const btTransform& t, glm::vec3& pos, glm::quat& rot) {
  rot = toGlm(t.getRotation());
  pos = toGlm(t.getOrigin()) - rot * body.centerOfMass();
}

}  // namespace physics_internal

namespace {

// Friction and restitution average, so two surfaces meet in between;
// Bullet multiplies by default, which makes every surface feel like ice.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  // Friction 1.0 against 0.2 gives 0.6, where multiplying would give 0.2.
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// The constructor adds an entry and the destructor takes it out, so the raw world pointer stays
// good for as long as the entry is listed.
struct Registry {
  Engine* engine;
  PhysicsWorld* world;
};
// A static inside the function is made at the first call, so the list is ready however early
// another static asks for it.
std::vector<Registry>& registry() {
  static std::vector<Registry> r;
  return r;
}

// The flag is never set back, so the message comes once per process, even with several engines
// lacking a world.
void warnNoWorld() {
  static bool warned = false;
  if (warned) return;
  warned = true;
  log::warning("Physics: no PhysicsWorld installed; colliders and bodies take no part");
}

// A root object has depth 0 and each parent above adds one. flush sorts bodies by this, so that a
// parent is handled before what hangs below it.
int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

// A mirrored axis counts by its size, and a flattened one is raised just above zero so that no
// shape loses a dimension entirely: (-2, 0, 1) becomes (2, 0.000001, 1).
glm::vec3 safeAbs(const glm::vec3& s) { return glm::max(glm::abs(s), glm::vec3(1e-6f)); }

// The scale is worked into the dimensions, so a new scale needs a new shape, which ensureShape
// sees to. Null means the collider takes no part. `mesh` is filled for mesh colliders alone and
// must outlive the returned shape, which keeps a plain pointer to the triangles.
std::unique_ptr<btCollisionShape> buildShape(Collider& c, const glm::vec3& scale,
                                             std::unique_ptr<btTriangleMesh>& mesh) {
  // Built by appending: GCC 12 warns falsely on "literal" + std::string here.
  std::string where(1, '"');
  where += c.object().path();
  where += '"';
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    glm::vec3 half = glm::max(box->size() * scale * 0.5f, glm::vec3(1e-4f));
    return std::make_unique<btBoxShape>(toBt(half));
  }
  if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    // Bullet's sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1,
    // 3, 2) becomes 1.5.
    float s = std::max(scale.x, std::max(scale.y, scale.z));
    return std::make_unique<btSphereShape>(std::max(sphere->radius() * s, 1e-4f));
  }
  if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    int axis = static_cast<int>(cap->axis());
    float along = scale[axis];
    // The two axes other than the capsule's own are found by wrapping round: for axis 2 they are 0
    // and 1. The larger scale wins, as the cross-section has to stay a circle.
    float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    float r = std::max(cap->radius() * across, 1e-4f);
    // The collider's height takes in both round ends, while Bullet wants the straight part between
    // them. Height 2 with radius 0.5 leaves 1; height 0.8 would leave less than nothing and
    // becomes 0, which is a plain sphere.
    float cylinder = std::max(cap->height() * along - 2.0f * r, 0.0f);
    switch (cap->axis()) {
      case CapsuleCollider::Axis::X: return std::make_unique<btCapsuleShapeX>(r, cylinder);
      case CapsuleCollider::Axis::Y: return std::make_unique<btCapsuleShape>(r, cylinder);
      case CapsuleCollider::Axis::Z: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    }
  }
  if (auto* convex = dynamic_cast<ConvexCollider*>(&c)) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (const glm::vec3& p : convex->points()) {
      // A point that is not finite would spoil the bounds of the whole hull, so it is left out.
      // Passing false puts off the bounds until recalcLocalAabb below, which works them out once
      // instead of after every point.
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) hull->addPoint(toBt(p * scale), false);
    }
    if (hull->getNumPoints() == 0) {
      log::warning("Physics: convex collider on " + where + " has no points; it takes no part");
      return nullptr;
    }
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
  }
  if (auto* meshCollider = dynamic_cast<MeshCollider*>(&c)) {
    const auto& v = meshCollider->vertices();
    const auto& idx = meshCollider->indices();
    if (idx.size() % 3 != 0) {
      log::warning("Physics: mesh collider on " + where + " has " + std::to_string(idx.size()) +
                   " indices, not a multiple of 3; the rest is dropped");
    }
    auto tris = std::make_unique<btTriangleMesh>(true, false);
    size_t dropped = 0;
    // The bound leaves off an unfinished triangle at the end: with 8 indices the loop runs for 0
    // and 3 and stops at 6, leaving the last two unread.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) {
        ++dropped;
        continue;
      }
      tris->addTriangle(toBt(v[idx[i]] * scale), toBt(v[idx[i + 1]] * scale), toBt(v[idx[i + 2]] * scale));
    }
    if (dropped > 0) {
      log::warning("Physics: mesh collider on " + where + ": " + std::to_string(dropped) +
                   " triangles index past the vertices and are dropped");
    }
    if (tris->getNumTriangles() == 0) {
      log::warning("Physics: mesh collider on " + where + " has no triangles; it takes no part");
      return nullptr;
    }
    // The shape is made quantized and with its tree built, which buildIndex relies on: without a
    // quantized tree it makes no grid for rays. Moving `tris` afterwards changes its owner but not
    // its address, so the shape's pointer stays valid.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true, true);
    mesh = std::move(tris);
    return shape;
  }
  log::warning("Physics: unknown collider type on " + where + "; it takes no part");
  return nullptr;
}

// Keeps the shape while the scale is exactly the one it was built for. Nothing but the scale is
// compared, so a change of size, radius or points goes unnoticed unless `shape` has been cleared.
// After a failed build the shape is null, and the next call tries again.
bool ensureShape(Collider& c) {
  Collider::State& s = c.state();
  glm::vec3 scale = safeAbs(c.object().lossyScale());
  if (s.shape && s.builtScale == scale) return true;
  // Released from user to used: the ray grid points into the shape's tree, and the shape points to
  // the triangles and the edge map. The Bullet object may still hold the old shape's address, so
  // callers must give it the new one.
  s.rays.reset();
  s.shape.reset();
  s.mesh.reset();
  s.edges.reset();
  s.shape = buildShape(c, scale, s.mesh);
  s.builtScale = scale;
  return s.shape != nullptr;
}

// Collider pose in the world: its object's pose with the centre offset.
btTransform colliderWorld(Collider& c) {
  const Object& o = c.object();
  glm::quat rot = o.rotation();
  // The centre is scaled, then turned, then added: centre (0, 1, 0) on an unturned object at the
  // origin with scale 2 lands at (0, 2, 0).
  glm::vec3 pos = o.position() + rot * (c.center() * o.lossyScale());
  return btTransform(toBt(rot), toBt(pos));
}

// The body a collider belongs to: the nearest RigidBody on its object or above.
RigidBody* resolveOwner(Collider& c) { return c.object().getInParent<RigidBody>(); }

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
  // Takes out every copy and keeps the rest in order, which matters for lists that may hold a
  // pointer twice, such as `dirtyColliders`. A value that is not there changes nothing.
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// A box sliding over a mesh meets the edges between its triangles too: near
// a crease the closest feature can be the edge of the next triangle, whose
// normal then points back against the motion, and the contact stops a car's
// bumper dead at a ramp's foot. Inside the mesh such a contact takes the
// triangle's own normal. Bullet hands the mesh over as the second object.
// Which edges are shared is worked out at a mesh's first contact, so the
// many meshes a car never touches cost a level start nothing.
bool smoothEdgeContact(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                       const btCollisionObjectWrapper* b, int partB, int indexB) {
  if (b->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return true;
  const btCollisionObject* o = b->getCollisionObject();
  if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return true;
  auto* mesh = static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(o->getCollisionShape()));
  // The map hangs on the mesh shape, so later contacts find it and skip the costly part. The shape
  // holds it by plain pointer while the collider's state owns it, which is why ensureShape drops
  // the two together.
  if (!mesh->getTriangleInfoMap()) {
    Owner* owner = ownerOf(o);
    if (!owner || !owner->collider) return true;
    auto& edges = owner->collider->state().edges;
    edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(mesh, edges.get());
  }
  btAdjustInternalEdgeContacts(cp, b, a, partB, indexB);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>(*this)) {
  // The entry goes in before adoptLive, so that a lookup through `of` made while components are
  // being enabled finds this world. The three callbacks below are Bullet globals and apply to
  // every Bullet world in the process.
  registry().push_back({&engine, this});
  gCalculateCombinedFrictionCallback = averageFriction;
  gCalculateCombinedRestitutionCallback = averageRestitution;
  gContactAddedCallback = smoothEdgeContact;
  // Pick up whatever was built before the world existed.
  adoptLive();
}

// A scene plays the same whatever ran before it in this process: Bullet's
// pair cache, broadphase tree and solver seed carry the history of every
// body they saw, so each scene starts in a new, identically made world.
void PhysicsWorld::onSceneCleared() {
  // Has to run while the old Impl still exists: it takes the objects out of that Bullet world and
  // clears the components' handles to it.
  impl_->detachAll();
  impl_ = std::make_unique<Impl>(*this);
  // A new Impl starts with the default gravity, so the value set by the game is put back before
  // anything is adopted.
  impl_->world.setGravity(toBt(gravity_));
  stepCount_ = 0;
  adoptLive();  // persistent objects, if any carry bodies
}

// Walks the object tree with its own stack and enables the active colliders and bodies again.
// Siblings come off the stack in reverse, which does not matter for the colliders and bodies
// queued, since flush sorts them by id.
void PhysicsWorld::adoptLive() {
  std::vector<Object*> stack;
  for (auto& r : engine_->roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->component(i);
      if (!c->isActiveAndEnabled()) continue;
      if (auto* b = dynamic_cast<RigidBody*>(c)) b->onEnable();
      if (auto* col = dynamic_cast<Collider*>(c)) col->onEnable();
    }
    for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
  }
}

PhysicsWorld::~PhysicsWorld() {
  // Components can outlive the world, so they are detached while Impl is still whole; the list
  // entry then goes, and `of` no longer returns this world.
  impl_->detachAll();
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Registry& e) { return e.world == this; }), r.end());
}

PhysicsWorld& PhysicsWorld::install(Engine& engine) { return engine.install<PhysicsWorld>(); }

// Gives null when the engine has no world, after a warning, so callers have to check.
PhysicsWorld* PhysicsWorld::of(Engine& engine) {
  for (const Registry& e : registry()) {
    if (e.engine == &engine) return e.world;
  }
  warnNoWorld();
  return nullptr;
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
  if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
    log::warning("Physics: non-finite gravity ignored");
    return;
  }
  // Stored first, because applyBodyGravity reads it back through the world for each body below.
  gravity_ = g;
  impl_->world.setGravity(toBt(g));
  // Each body carries its own gravity, which is zero for kinematic bodies and those with gravity
  // turned off, so the new value is handed out one by one. Sleeping bodies are woken, or they
  // would hang on as if nothing had changed.
  for (RigidBody* b : impl_->bodies) {
    impl_->applyBodyGravity(*b);
    b->state().body->activate(true);
  }
}

void PhysicsWorld::flush() { impl_->flush(); }

void PhysicsWorld::onFixedStep(float dt) {
  // Must precede preStep, which walks `bodies` and expects queued ones to be built, in the world
  // and sorted with parents first.
  impl_->flush();
  impl_->preStep(dt);
  // One Bullet step per fixed tick: maxSubSteps 0 makes Bullet take the
  // step as given, with no accumulator or interpolation of its own.
  impl_->world.stepSimulation(dt, 0, dt);
  ++stepCount_;
  impl_->postStep();
  // Last, because handlers may change anything: the poses are already written back, and collider
  // and body changes they make wait in the queues for the next flush.
  impl_->reportTriggers();
}

// --- queries ---------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, QueryTriggers q, const RigidBody* ignore)
      : ClosestRayResultCallback(from, to), triggers(q), ignore(ignore) {}
  // Stands in for Bullet's group and mask test without calling it, so a collider that is in no
  // collision pair can still be found. Objects without an Owner are passed over. `ignore` covers
  // the body's solid parts and the triggers riding on it, as their Owners name the same body.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    Owner* owner = ownerOf(o);
    if (!owner) return false;
    if (ignore && owner->body == ignore) return false;
    if (triggers == QueryTriggers::Ignore && owner->collider && owner->collider->isTrigger()) return false;
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound this number is the child's place, for a mesh the triangle, and a plain shape
    // gives no shape info, hence -1. It is kept because the base class does not store it and
    // colliderOf needs it.
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryTriggers triggers;
  const RigidBody* ignore;
  int childIndex = -1;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, QueryTriggers q, QueryBodies b, const RigidBody* ignore)
      : ClosestConvexResultCallback(from, to), triggers(q), bodies(b), ignore(ignore) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    Owner* owner = ownerOf(o);
    if (!owner) return false;
    if (ignore && owner->body == ignore) return false;
    // Leaves out whatever belongs to a body, kinematic ones and riding triggers included.
    if (bodies == QueryBodies::StaticOnly && owner->body) return false;
    if (triggers == QueryTriggers::Ignore && owner->collider && owner->collider->isTrigger()) return false;
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryTriggers triggers;
  QueryBodies bodies;
  const RigidBody* ignore;
  int childIndex = -1;
};

// One mesh's triangles for a swept sphere, handled as Bullet's own sweep
// handles a triangle mesh, except that a triangle whose plane the sphere's
// whole path stays clear of (both ends on one side, farther than the radius
// and both margins) is passed over before the costly continuous cast: that
// cast can only report a contact within a millimetre. The course is a few
// big meshes, and most triangles the sweep's box takes in are such.
struct MeshSweepCallback : btTriangleConvexcastCallback {
  MeshSweepCallback(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                    btCollisionWorld::ConvexResultCallback& result, const btCollisionObject* object,
                    const btTriangleMeshShape& mesh, const btTransform& meshToWorld, const btVector3& fromLocal,
                    const btVector3& toLocal)
      : btTriangleConvexcastCallback(&sphere, from, to, meshToWorld, mesh.getMargin()),
        result(&result),
        object(object),
        fromLocal(fromLocal),
        toLocal(toLocal),
        // Rounding in a float plane test is far below the centimetre added.
        clear(sphere.getMargin() + mesh.getMargin() + btScalar(0.01)) {}

  void processTriangle(btVector3* t, int part, int index) override {
    // The length of this cross product is twice the triangle's area. A sliver close to zero has no
    // dependable plane, so it skips the early test and takes the full cast.
    btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
    const btScalar area = n.length();
    if (area > btScalar(1e-9)) {
      n /= area;
      // Signed distances of the path's two ends from the plane. For a sphere Bullet's margin is
      // its radius, so radius 0.3 and a mesh margin of 0 make `clear` 0.31. Ends at 0.5 and 0.4
      // are passed over; 0.5 and 0.2 come too near, and 0.5 and -0.5 cross the plane, so both are
      // cast.
      const btScalar a = n.dot(fromLocal - t[0]), b = n.dot(toLocal - t[0]);
      if ((a > clear && b > clear) || (a < -clear && b < -clear)) return;
    }
    btTriangleConvexcastCallback::processTriangle(t, part, index);
  }

  btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int part,
                     int index) override {
    // A hit farther than the best so far is dropped here, so the result callback never sees its
    // fraction go up.
    if (fraction > result->m_closestHitFraction) return fraction;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    btCollisionWorld::LocalConvexResult hit(object, &info, normal, point, fraction);
    return result->addSingleResult(hit, true);
  }

  btCollisionWorld::ConvexResultCallback* result;
  const btCollisionObject* object;
  // The path's ends in the mesh's own space, where the triangles are given; the base class has the
  // world transforms.
  btVector3 fromLocal, toLocal;
  btScalar clear;
};

// world.convexSweepTest for a sphere moving without turning: the same
// broadphase walk and the same test of each object it reaches, in the same
// order, with triangle meshes through MeshSweepCallback.
struct SphereSweep : btBroadphaseRayCallback {
  SphereSweep(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
              btCollisionWorld::ConvexResultCallback& result)
      : sphere(sphere), from(from), to(to), result(result) {
    // The move must have a length, since a zero vector cannot be normalised.
    const btVector3 move = to.getOrigin() - from.getOrigin();
    const btVector3 dir = move.normalized();
    for (int k = 0; k < 3; ++k) {
      // The broadphase's box test multiplies by the inverse direction. An axis without motion gets
      // a huge number in place of a division by zero, and the signs tell the test which side of a
      // box is met first.
      m_rayDirectionInverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < btScalar(0);
    }
    m_lambda_max = dir.dot(move);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can beat a hit at fraction 0, so objects reached after one cost no more than this
    // check.
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& world = o->getWorldTransform();
    if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      btCollisionWorld::objectQuerySingle(&sphere, from, to, o, shape, world, result, btScalar(0));
      return true;
    }
    auto* mesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape));
    const btTransform toLocal = world.inverse();
    const btVector3 a = toLocal * from.getOrigin(), b = toLocal * to.getOrigin();
    MeshSweepCallback cb(sphere, from, to, result, o, *mesh, world, a, b);
    // The best fraction from objects already tested is carried over, so a triangle has to come
    // nearer than those to count.
    cb.m_hitFraction = result.m_closestHitFraction;
    cb.m_allowedPenetration = btScalar(0);
    btVector3 boxLo, boxHi;
    // The sphere's box about its own centre in mesh space; the translation is left out because the
    // cast moves this box along the path from `a` to `b`.
    sphere.getAabb(btTransform(toLocal.getBasis() * to.getBasis()), boxLo, boxHi);
    mesh->performConvexcast(&cb, a, b, boxLo, boxHi);
    return true;
  }

  const btSphereShape& sphere;
  btTransform from, to;
  btCollisionWorld::ConvexResultCallback& result;
};

struct SphereCallback : btCollisionWorld::ContactResultCallback {
  SphereCallback(const btCollisionObject* probe, QueryTriggers q) : probe(probe), triggers(q) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == probe) return false;
    Owner* owner = ownerOf(o);
    if (!owner) return false;
    if (triggers == QueryTriggers::Ignore && owner->collider && owner->collider->isTrigger()) return false;
    return true;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports near misses within its contact threshold.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may hand over the probe as either side of the pair, so the other object and its index
    // are picked to match. One collider can be added several times, once per contact point;
    // overlapSphere removes the repeats.
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObject* o = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = firstIsProbe ? index1 : index0;
    Collider* c = colliderOf(o, index);
    // A body whose child index got lost: every part counts.
    Owner* owner = ownerOf(o);
    if (!c && owner && owner->body) {
      for (Collider* part : owner->body->state().parts) found.push_back(part);
      return 0;
    }
    if (c) found.push_back(c);
    return 0;
  }
  const btCollisionObject* probe;
  QueryTriggers triggers;
  std::vector<Collider*> found;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& dir, float maxDistance,
                                                QueryTriggers triggers, const RigidBody* ignore) {
  // The direction need not have unit length. With (0, 0, 4) and a maximum of 10 the ray ends 10
  // units along z, and a hit at fraction 0.25 gives distance 2.5. Zero, infinite or NaN input
  // finds nothing, and is turned away before the flush.
  float len = glm::length(dir);
  if (!std::isfinite(len) || len < 1e-9f || !std::isfinite(maxDistance) || maxDistance <= 0.0f ||
      !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z)) {
    return std::nullopt;
  }
  impl_->flush();
  glm::vec3 d = dir / len;
  btVector3 a = toBt(from), b = toBt(from + d * maxDistance);
  RayCallback cb(a, b, triggers, ignore);
  // The default ray test misses or hits early on large boxes.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  impl_->world.rayTest(a, b, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.collider = colliderOf(cb.m_collisionObject, cb.childIndex);
  Owner* owner = ownerOf(cb.m_collisionObject);
  hit.rigidBody = owner ? owner->body : nullptr;
  if (owner && owner->collider && owner->collider->isTrigger()) hit.rigidBody = owner->collider->attachedRigidBody();
  // When a body's part could not be told from the index, the hit still names the body's object.
  hit.object = hit.collider ? &hit.collider->object() : (hit.rigidBody ? &hit.rigidBody->object() : nullptr);
  hit.point = toGlm(cb.m_hitPointWorld);
  btVector3 n = cb.m_hitNormalWorld;
  // A normal of zero length cannot be normalised; straight up takes its place, so callers never
  // get NaN.
  hit.normal = n.length2() > 0 ? toGlm(n.normalized()) : glm::vec3(0, 1, 0);
  hit.distance = cb.m_closestHitFraction * maxDistance;
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const glm::vec3& from, const glm::vec3& dir, float radius,
                                                   float maxDistance, QueryTriggers triggers, QueryBodies bodies,
                                                   const RigidBody* ignore) {
  const float len = glm::length(dir);
  if (!std::isfinite(len) || len < 1e-9f || !std::isfinite(maxDistance) || maxDistance <= 0.0f ||
      !std::isfinite(radius) || radius <= 0.0f || !std::isfinite(from.x) || !std::isfinite(from.y) ||
      !std::isfinite(from.z)) {
    return std::nullopt;
  }
  impl_->flush();
  const glm::vec3 d = dir / len;
  btSphereShape sphere(radius);
  const btVector3 a = toBt(from), b = toBt(from + d * maxDistance);
  SweepCallback cb(a, b, triggers, bodies, ignore);
  const btTransform fromT(btQuaternion::getIdentity(), a), toT(btQuaternion::getIdentity(), b);
  // The sweep's box, as convexSweepTest takes it for a shape that does not turn.
  btVector3 lo, hi;
  // Taken about the origin, as the broadphase widens the boxes it tests by this much along the
  // path of the sphere's centre.
  sphere.getAabb(btTransform::getIdentity(), lo, hi);
  SphereSweep sweep(sphere, fromT, toT, cb);
  impl_->broadphase.rayTest(a, b, sweep, lo, hi);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.collider = colliderOf(cb.m_hitCollisionObject, cb.childIndex);
  Owner* owner = ownerOf(cb.m_hitCollisionObject);
  hit.rigidBody = owner ? owner->body : nullptr;
  if (owner && owner->collider && owner->collider->isTrigger()) hit.rigidBody = owner->collider->attachedRigidBody();
  hit.object = hit.collider ? &hit.collider->object() : (hit.rigidBody ? &hit.rigidBody->object() : nullptr);
  hit.point = toGlm(cb.m_hitPointWorld);
  const btVector3 n = cb.m_hitNormalWorld;
  hit.normal = n.length2() > 0 ? toGlm(n.normalized()) : glm::vec3(0, 1, 0);
  // This is how far the sphere's centre travels, not the distance to `point`. A sphere of radius
  // 0.5 dropped from height 3 onto a floor at 0 with a maximum of 10 stops at fraction 0.25, so
  // the distance is 2.5 while the point lies 3 below the start.
  hit.distance = cb.m_closestHitFraction * maxDistance;
  return hit;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, QueryTriggers triggers) {
  if (!std::isfinite(radius) || radius <= 0.0f || !std::isfinite(center.x) || !std::isfinite(center.y) ||
      !std::isfinite(center.z)) {
    log::warning("Physics: overlap sphere with radius " + std::to_string(radius) + " finds nothing");
    return {};
  }
  impl_->flush();
  btSphereShape sphere(radius);
  // The probe lives on the stack and is never added to the world; contactTest needs just its shape
  // and pose, both set before the call.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  SphereCallback cb(&probe, triggers);
  impl_->world.contactTest(&probe, cb);
  auto& found = cb.found;
  // Sorting brings repeats together for unique, and by id rather than by address, so the order
  // does not hang on where the colliders lie in memory.
  std::sort(found.begin(), found.end(), [](Collider* a, Collider* b) { return a->physicsId() < b->physicsId(); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// --- Impl: registration ----------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner) {
  world.setGravity(btVector3(0, kGravity, 0));
  // Static geometry's boxes are updated when it moves, not every step.
  world.setForceUpdateAllAabbs(false);
}

// Builds nothing yet: the collider is listed once but may be queued several times, and flush drops
// the repeats.
void PhysicsWorld::Impl::addCollider(Collider& c) {
  Collider::State& s = c.state();
  if (!s.registered) {
    s.registered = true;
    colliders.push_back(&c);
  }
  dirtyColliders.push_back(&c);
}

// Takes the collider out of play but leaves it registered, with its shape and Bullet object kept
// for reuse. Callers decide what follows: colliderChanged queues it again, removeCollider forgets
// it.
void PhysicsWorld::Impl::detachCollider(Collider& c) {
  Collider::State& s = c.state();
  if (s.inWorld) {
    wakeAround(*s.standalone);
    world.removeCollisionObject(s.standalone.get());
    s.inWorld = false;
  }
  eraseValue(bodyTriggers, &c);
  if (RigidBody* body = s.body) {
    auto& parts = body->state().parts;
    if (std::find(parts.begin(), parts.end(), &c) != parts.end()) {
      // The body's shape points at this collider's: take the body out until
      // it is rebuilt at the next flush.
      detachBody(*body);
    }
    // A body already out of the world (torn down first) is rebuilt when it
    // comes back, if ever; marking it would leave it queued after it is gone.
    if (body->state().registered) markBodyDirty(*body);
  }
  // The link to the body is cut last, so a caller that needs the body afterwards must read it
  // before calling, as removeCollider does.
  s.body = nullptr;
  s.owner.body = nullptr;
}

void PhysicsWorld::Impl::wakeAround(btCollisionObject& o) {
  // Bodies resting on geometry that goes away (or moves) must not hang in
  // the air asleep.
  struct Wake : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // Wakes bodies alone: an object whose Owner also names a collider is a trigger riding on a
      // body and is left as it is.
      if (Owner* owner = ownerOf(other); owner && owner->body && !owner->collider) other->activate(true);
      return true;
    }
  } wake;
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  world.getBroadphase()->aabbTest(lo, hi, wake);
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  Collider::State& s = c.state();
  if (!s.registered) return;
  RigidBody* body = s.body;
  detachCollider(c);
  if (body) {
    eraseValue(body->state().parts, &c);
  }
  s.registered = false;
  eraseValue(colliders, &c);
  // Both lists hold plain pointers, so the collider has to leave the queue too, or the next flush
  // could reach one that is gone.
  eraseValue(dirtyColliders, &c);
}

// The detach is what makes the queueing work, since flush skips a collider that is still in the
// world.
void PhysicsWorld::Impl::colliderChanged(Collider& c) {
  detachCollider(c);
  dirtyColliders.push_back(&c);
}

void PhysicsWorld::Impl::addBody(RigidBody& b) {
  RigidBody::State& s = b.state();
  if (!s.registered) {
    s.registered = true;
    bodies.push_back(&b);
    bodiesUnsorted = true;
  }
  markBodyDirty(b);
  // Colliders below that were static geometry (or rode on another body)
  // now belong to this one.
  std::vector<Collider*> below;
  b.object().getAllInChildren<Collider>(below);
  for (Collider* c : below) {
    const Collider::State& cs = c->state();
    // Solid parts never have their own object in the world, so they are queued again too. A
    // collider with a nearer body below this one may also pass; flush finds its owner afresh and
    // gives it back to that body.
    if (cs.registered && (cs.body != &b || !cs.inWorld)) colliderChanged(*c);
  }
}

void PhysicsWorld::Impl::detachBody(RigidBody& b) {
  RigidBody::State& s = b.state();
  if (s.inWorld) {
    world.removeRigidBody(s.body.get());
    s.inWorld = false;
  }
  // The rigid body must never point at a freed shape, so it gets the empty one before the compound
  // goes. The parts keep their own link to the body, which removeBody uses to find them.
  s.body->setCollisionShape(s.empty.get());
  s.compound.reset();
  s.parts.clear();
}

// Keeps each body in the queue once; flush sorts this list but does not remove repeats.
void PhysicsWorld::Impl::markBodyDirty(RigidBody& b) {
  if (std::find(dirtyBodies.begin(), dirtyBodies.end(), &b) == dirtyBodies.end()) dirtyBodies.push_back(&b);
}

void PhysicsWorld::Impl::removeBody(RigidBody& b) {
  eraseValue(dirtyBodies, &b);
  RigidBody::State& s = b.state();
  if (!s.registered) return;
  detachBody(b);
  // Cleared before the colliders are seen to: detachCollider marks a registered body dirty, which
  // would put this one back in the queue it has just left.
  s.registered = false;
  eraseValue(bodies, &b);
  eraseValue(dirtyBodies, &b);
  // Its colliders find their new owner (another body above, or none) at the
  // next flush; while this body is only disabled they stay out.
  for (Collider* c : std::vector<Collider*>(colliders)) {
    if (c->state().body == &b) colliderChanged(*c);
  }
}

void PhysicsWorld::Impl::detachAll() {
  // The loops run over copies, because removeCollider and removeBody erase from the very lists
  // being walked.
  for (Collider* c : std::vector<Collider*>(colliders)) {
    removeCollider(*c);
    c->state().world.reset();
  }
  for (RigidBody* b : std::vector<RigidBody*>(bodies)) {
    removeBody(*b);
    b->state().world.reset();
  }
  for (Collider* c : std::vector<Collider*>(colliders)) {
    removeCollider(*c);
    c->state().world.reset();
  }
  // With the remembered pairs gone, overlaps that were under way end without an exit message.
  pairs.clear();
}

// --- Impl: flush -----------------------------------------------------------

void PhysicsWorld::Impl::applyBodyGravity(RigidBody& b) {
  btRigidBody& rb = *b.state().body;
  rb.setGravity(b.useGravity() && !b.isKinematic() ? toBt(self.gravity()) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::placeCollider(Collider& c) {
  Collider::State& s = c.state();
  // Solid colliders on a body have no object of their own unless they once stood alone, and one
  // not yet flushed has none either.
  if (!s.standalone) return;
  // A riding trigger follows the Bullet body, not its game object, so in preStep it takes the pose
  // just given to the body. Static colliders follow their object.
  btTransform t = s.body ? s.body->state().body->getWorldTransform() * s.localToBody : colliderWorld(c);
  s.standalone->setWorldTransform(t);
  s.standalone->setInterpolationWorldTransform(t);
  if (s.inWorld) {
    if (!s.body) wakeAround(*s.standalone);
    // The world does not refresh every object's bounds by itself, so without this the broadphase
    // would go on finding the collider at its old place.
    world.updateSingleAabb(s.standalone.get());
    if (!s.body) wakeAround(*s.standalone);
  }
}

void PhysicsWorld::Impl::flush() {
  if (dirtyColliders.empty() && dirtyBodies.empty() && !bodiesUnsorted) return;

  std::vector<Collider*> cs;
  // The queue is emptied into a local list first. Bodies marked dirty during this loop land in
  // `dirtyBodies`, which is taken up afterwards in the same flush; that is why colliders come
  // before bodies.
  cs.swap(dirtyColliders);
  // Sorting by id makes the order in which objects enter Bullet independent of the order of
  // changes and of memory addresses.
  std::sort(cs.begin(), cs.end(), [](Collider* a, Collider* b) { return a->physicsId() < b->physicsId(); });
  cs.erase(std::unique(cs.begin(), cs.end()), cs.end());
  for (Collider* c : cs) {
    Collider::State& s = c->state();
    if (!s.registered || s.inWorld) continue;
    RigidBody* owner = resolveOwner(*c);
    if (owner) {
      // The collider leaves the queue without being built; addBody queues it again once the body
      // is registered.
      if (!owner->state().registered) {
        continue;  // a disabled body: its colliders stay out
      }
      s.body = owner;
      // A solid collider gets no object of its own here. It becomes part of the body's shape in
      // rebuildBody, while a trigger carries on below and gets its own object with the body noted.
      if (!c->isTrigger()) {
        markBodyDirty(*owner);
        continue;
      }
    }
    if (!ensureShape(*c)) continue;
    if (!s.standalone) {
      s.standalone = std::make_unique<btCollisionObject>();
      s.standalone->setUserPointer(&s.owner);
    }
    btCollisionObject& o = *s.standalone;
    // Set on every pass, since ensureShape may have replaced the shape this object was holding.
    o.setCollisionShape(s.shape.get());
    o.setFriction(c->friction());
    o.setRestitution(c->restitution());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // This flag makes Bullet call smoothEdgeContact for the mesh's contacts; without it the edges
    // between triangles would go uncorrected.
    if (s.mesh && !c->isTrigger()) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    o.setCollisionFlags(flags);
    s.owner.body = owner;
    int group = kGroupStatic, mask = kMaskStatic;
    if (c->isTrigger()) {
      group = owner ? kGroupBodyTrigger : kGroupStaticTrigger;
      mask = owner ? kMaskBodyTrigger : kMaskStaticTrigger;
    } else if (c->queryOnly() && !owner) {
      // In no pair at all: queries test every object, the broadphase nothing.
      group = kGroupStaticTrigger;
      mask = 0;
    }
    while (o.getNumObjectsWithoutCollision() > 0) o.setIgnoreCollisionCheck(o.getObjectWithoutCollision(0), false);
    if (owner) {
      // A trigger riding on a body keeps its place relative to the body.
      btTransform bodyT = objectToBody(*owner, owner->object().position(), owner->object().rotation());
      // Measured from the game objects' poses, because the Bullet body may still be waiting for
      // its rebuild and hold an old pose.
      s.localToBody = bodyT.inverse() * colliderWorld(*c);
      // Keeps the trigger from reporting the body it rides on. The loop above has emptied the list
      // first, so a body it rode on earlier is no longer exempt.
      o.setIgnoreCollisionCheck(owner->state().body.get(), true);
      bodyTriggers.push_back(c);
    }
    // The pose is set before the object joins the world, so that it enters the broadphase with its
    // true bounds.
    placeCollider(*c);
    o.forceActivationState(owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world.addCollisionObject(&o, group, mask);
    s.inWorld = true;
    world.updateSingleAabb(&o);
  }

  std::vector<RigidBody*> bs;
  bs.swap(dirtyBodies);
  std::sort(bs.begin(), bs.end(), [](RigidBody* a, RigidBody* b) { return a->physicsId() < b->physicsId(); });
  for (RigidBody* b : bs) {
    if (b->state().registered) rebuildBody(*b);
  }

  if (bodiesUnsorted) {
    // Every depth is worked out anew, then parents go before children and equal depths by id.
    // postStep needs this: if a child's world pose were written first, moving its parent
    // afterwards would carry the child off again.
    for (RigidBody* b : bodies) b->state().depth = depthOf(b->object());
    std::sort(bodies.begin(), bodies.end(), [](RigidBody* a, RigidBody* b) {
      if (a->state().depth != b->state().depth) return a->state().depth < b->state().depth;
      return a->physicsId() < b->physicsId();
    });
    bodiesUnsorted = false;
  }
}

// Takes the body out, gathers its parts afresh and puts it back, even for a small change. Pose and
// kinematic state are read from the game side; flush then sorts the bodies again.
void PhysicsWorld::Impl::rebuildBody(RigidBody& b) {
  RigidBody::State& s = b.state();
  btRigidBody& rb = *s.body;
  if (s.inWorld) {
    world.removeRigidBody(&rb);
    s.inWorld = false;
  }
  rb.setCollisionShape(s.empty.get());
  s.compound.reset();
  s.parts.clear();

  const Object& bo = b.object();
  glm::vec3 pos = bo.position();
  glm::quat rot = bo.rotation();
  btTransform bodyT = objectToBody(b, pos, rot);
  btTransform toLocal = bodyT.inverse();

  std::vector<Collider*> below;
  bo.getAllInChildren<Collider>(below);
  std::vector<btTransform> locals;
  for (Collider* c : below) {
    Collider::State& cs = c->state();
    // Triggers have objects of their own, and a collider with a nearer body belongs to that one.
    // What is left is this body's own solid geometry.
    if (!cs.registered || c->isTrigger() || resolveOwner(*c) != &b) continue;
    // Set before the mesh is turned away, so a mesh collider below a body still counts as the
    // body's and is queued again when the body is removed.
    cs.body = &b;
    cs.owner.body = &b;
    if (dynamic_cast<MeshCollider*>(c)) {
      log::warning("Physics: mesh collider on \"" + c->object().path() +
                   "\" is static geometry only; left out of the body's shape");
      continue;
    }
    if (!ensureShape(*c)) continue;
    // `parts` and `locals` grow together and take just colliders with a shape. Part i is therefore
    // compound child i, which colliderOf relies on when a hit reports a child index.
    s.parts.push_back(c);
    locals.push_back(toLocal * colliderWorld(*c));
  }

  btCollisionShape* shape = s.empty.get();
  // A lone part that sits on the body's origin unturned can be used without a compound. The offset
  // limit is about 0.000001, so a shift of 0.001 already needs one. W is compared by size because
  // a quaternion and its negative are the same rotation.
  bool single = s.parts.size() == 1 && locals[0].getOrigin().length2() < 1e-12f &&
                std::abs(std::abs(locals[0].getRotation().getW()) - 1.0f) < 1e-6f;
  if (single) {
    shape = s.parts[0]->state().shape.get();
  } else if (!s.parts.empty()) {
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
    for (size_t i = 0; i < s.parts.size(); ++i) s.compound->addChildShape(locals[i], s.parts[i]->state().shape.get());
    shape = s.compound.get();
  }
  rb.setCollisionShape(shape);
  if (!s.parts.empty()) {
    // A Bullet body has one friction and one restitution, so the first part's values stand for
    // them all.
    rb.setFriction(s.parts[0]->friction());
    rb.setRestitution(s.parts[0]->restitution());
  }

  if (b.isKinematic()) {
    // Zero mass makes Bullet flag the body as static, so the flags are set after it: static off,
    // kinematic on. In the other order the body would end up with both.
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    // Clears what an earlier spell as a kinematic body left behind, before the mass is given back.
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    b.setMass(b.mass());
    rb.forceActivationState(b.sleepingAllowed() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  }
  b.setConstraints(b.constraints());
  rb.setWorldTransform(bodyT);
  // The interpolation pose is set along with the real one, so Bullet does not take the jump from
  // the old pose for motion.
  rb.setInterpolationWorldTransform(bodyT);
  rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
  rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
  applyBodyGravity(b);
  // preStep compares the object with this pose; without it the first step would treat the new body
  // as teleported.
  s.lastPos = pos;
  s.lastRot = rot;
  if (b.isKinematic()) {
    world.addRigidBody(&rb, kGroupKinematic, kMaskKinematic);
  } else {
    world.addRigidBody(&rb, kGroupDynamic, kMaskDynamic);
  }
  s.inWorld = true;
  bodiesUnsorted = true;

  // Triggers riding on this body keep their place relative to its new frame.
  for (Collider* c : bodyTriggers) {
    if (c->state().body == &b) {
      c->state().localToBody = toLocal * colliderWorld(*c);
      placeCollider(*c);
    }
  }
}

// --- Impl: the step --------------------------------------------------------

void PhysicsWorld::Impl::preStep(float dt) {
  for (RigidBody* b : bodies) {
    RigidBody::State& s = b->state();
    if (!s.inWorld) continue;
    btRigidBody& rb = *s.body;
    const Object& o = b->object();
    if (b->isKinematic()) {
      // Bullet derives the kinematic velocity from the last and this pose.
      rb.setWorldTransform(objectToBody(*b, o.position(), o.rotation()));
      // Kinematic bodies are driven by their object alone, so drag and forces below do not apply
      // to them.
      continue;
    }
    glm::vec3 pos = o.position();
    glm::quat rot = o.rotation();
    // The comparison is exact, which works because postStep stores the values read back from the
    // object. The velocity is kept over a teleport, and the body is woken so that it can fall or
    // settle at its new place.
    if (pos != s.lastPos || rot != s.lastRot) {
      // Game code moved the object: teleport.
      btTransform t = objectToBody(*b, pos, rot);
      rb.setWorldTransform(t);
      rb.setInterpolationWorldTransform(t);
      rb.activate(true);
      world.updateSingleAabb(&rb);
      s.lastPos = pos;
      s.lastRot = rot;
    }
    // With drag 0.5 and a step of 0.02 the factor is 1 / 1.01, about 0.99. It stays between 0 and
    // 1 however large drag or step, so drag can slow a body but not turn it round.
    if (b->drag() > 0.0f) rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f / (1.0f + b->drag() * dt)));
    if (b->angularDrag() > 0.0f) {
      rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f / (1.0f + b->angularDrag() * dt)));
    }
    if (!s.force.isZero()) rb.applyCentralForce(s.force);
    if (!s.torque.isZero()) rb.applyTorque(s.torque);
    // Stored forces act for one step, so they are cleared once they have been handed over.
    s.force.setZero();
    s.torque.setZero();
  }
  // After the loop, so that each trigger is placed from its body's new pose.
  for (Collider* c : bodyTriggers) placeCollider(*c);
}

void PhysicsWorld::Impl::postStep() {
  for (RigidBody* b : bodies) {
    RigidBody::State& s = b->state();
    // Sleeping bodies have not moved, and kinematic ones take their pose from the object, so
    // neither is written back.
    if (!s.inWorld || b->isKinematic() || !s.body->isActive()) continue;
    if (b->constraints() != kConstraintsNone) {
      // Bullet applies the factors to forces and impulses, but the inertia
      // of a turned body still leaks a little into held axes.
      btRigidBody& rb = *s.body;
      rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
      rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
    }
    glm::vec3 pos;
    glm::quat rot;
    bodyToObject(*b, s.body->getWorldTransform(), pos, rot);
    Object& o = b->object();
    o.setPosition(pos);
    o.setRotation(rot);
    // Read back rather than copied from `pos`, as the object may round what it is given; an object
    // nobody touches then compares equal in the next preStep.
    s.lastPos = o.position();
    s.lastRot = o.rotation();
  }
}

// Collects the pairs overlapping now, compares them with those of the last step, and sends enter,
// stay and exit messages from the difference.
void PhysicsWorld::Impl::reportTriggers() {
  std::vector<TriggerPair> now;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int contacts = m->getNumContacts();
    if (contacts == 0) continue;
    Owner* a = ownerOf(m->getBody0());
    Owner* b = ownerOf(m->getBody1());
    if (!a || !b) continue;
    bool ta = a->collider && a->collider->isTrigger();
    bool tb = b->collider && b->collider->isTrigger();
    // Exactly one side must be a trigger: two solids or two triggers make no event.
    if (ta == tb) continue;
    bool overlapping = false;
    // A manifold can hold points that are close but not touching, with a distance above zero. One
    // point at or below zero is enough.
    for (int k = 0; k < contacts && !overlapping; ++k) overlapping = m->getContactPoint(k).getDistance() <= 0.0f;
    if (!overlapping) continue;
    Owner* t = ta ? a : b;
    Owner* o = ta ? b : a;
    TriggerPair p;
    Collider* volume = t->collider;
    p.volumeId = volume->physicsId();
    p.volume = &volume->object();
    // Noted when the trigger sits on another object than its body, so that the body hears of it
    // too. On the same object it would get every message twice.
    if (RigidBody* rides = volume->state().body; rides && &rides->object() != &volume->object()) {
      p.volumeBody = &rides->object();
    }
    if (o->collider) {
      p.otherId = o->collider->physicsId();
      p.other = &o->collider->object();
    } else {
      // A body stands for all its parts, so a car of five colliders in one volume makes one pair,
      // not five.
      p.otherId = o->body->physicsId();
      p.other = &o->body->object();
    }
    now.push_back(p);
  }
  auto less = [](const TriggerPair& x, const TriggerPair& y) {
    return x.volumeId != y.volumeId ? x.volumeId < y.volumeId : x.otherId < y.otherId;
  };
  std::sort(now.begin(), now.end(), less);
  // Two objects can meet in more than one manifold, and each would otherwise count as a pair of
  // its own.
  now.erase(std::unique(now.begin(), now.end(),
                        [](const TriggerPair& x, const TriggerPair& y) {
                          return x.volumeId == y.volumeId && x.otherId == y.otherId;
                        }),
            now.end());

  enum class Kind { Enter, Stay, Exit };
  std::vector<std::pair<Kind, TriggerPair>> events;
  size_t i = 0, j = 0;
  // Merges two lists sorted by the same rule. With (1,5) and (1,7) before and (1,7) and (2,5) now,
  // (1,5) is smaller than anything current and exits, (1,7) is in both and stays, and (2,5) is
  // left over and enters.
  while (i < pairs.size() || j < now.size()) {
    if (j == now.size() || (i < pairs.size() && less(pairs[i], now[j]))) {
      events.emplace_back(Kind::Exit, pairs[i++]);
    } else if (i == pairs.size() || less(now[j], pairs[i])) {
      events.emplace_back(Kind::Enter, now[j++]);
    } else {
      events.emplace_back(Kind::Stay, now[j++]);
      ++i;
    }
  }
  pairs = std::move(now);

  // From here on the messages are sent from local values alone, so changes a handler makes to the
  // world's lists do not disturb the loop.
  Engine& engine = self.engine();
  auto send = [&engine](Kind k, Object& receiver, Object& other) {
    switch (k) {
      case Kind::Enter: engine.sendTriggerEnter(receiver, other); break;
      case Kind::Stay: engine.sendTriggerStay(receiver, other); break;
      case Kind::Exit: engine.sendTriggerExit(receiver, other); break;
    }
  };
  // Handlers may hide, disable or destroy anything: every object is looked
  // up again through its reference before each message.
  for (auto& [kind, p] : events) {
    // A pair with either object gone sends nothing, not even an exit. Otherwise the volume hears
    // first, then the body it rides on, then the other object, and the checks are made again since
    // an earlier handler may have destroyed one of them.
    if (!p.volume.get() || !p.other.get()) continue;
    send(kind, *p.volume.get(), *p.other.get());
    if (p.volumeBody.get() && p.other.get()) send(kind, *p.volumeBody.get(), *p.other.get());
    if (p.volume.get() && p.other.get()) send(kind, *p.other.get(), *p.volume.get());
  }
}

}  // namespace sl
