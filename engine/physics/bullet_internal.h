#pragma once

// The Bullet side of the physics module. Only engine modules include this
// (physics itself and the vehicle controller, which builds a raycast vehicle
// on a RigidBody's btRigidBody); game code and tests use the public headers.

#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace sl {

namespace physics_internal {

// Stable creation order of bodies and colliders; reports sort by it.
uint64_t nextPhysicsId();

inline btVector3 toBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Broadphase groups. Masks keep static-static, kinematic-kinematic and
// trigger-trigger pairs out of the narrow phase altogether.
enum : int {
  kGroupDynamic = 1,
  kGroupStatic = 2,
  kGroupKinematic = 4,
  kGroupStaticTrigger = 8,
  kGroupBodyTrigger = 16,  // a trigger riding on a body
};
constexpr int kMaskDynamic = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupStaticTrigger |
                             kGroupBodyTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic;
constexpr int kMaskBodyTrigger = kGroupDynamic | kGroupStatic | kGroupKinematic;

// What a Bullet collision object stands for; it is the object's user
// pointer. A body's btRigidBody has body set and collider null; a collider
// with its own collision object (static geometry, or any trigger) has
// collider set, and body when it is a trigger riding on that body.
struct Owner {
  RigidBody* body = nullptr;
  Collider* collider = nullptr;
};

inline Owner* ownerOf(const btCollisionObject* o) {
  return o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
}
// The collider a hit or contact on `o` means; childIndex is the compound
// child index Bullet reports (ignored for single shapes).
Collider* colliderOf(const btCollisionObject* o, int childIndex);
bool isTrigger(const btCollisionObject* o);

btDiscreteDynamicsWorld& dynamicsWorld(PhysicsWorld& world);

// A triangle mesh's leaves in its Bullet tree's order, binned in a grid
// over its own x and z, for rays cast near it step after step (see
// LocalRays); made the first time a ray needs it.
struct MeshRayIndex;
struct MeshRayIndexDeleter {
  void operator()(MeshRayIndex* index) const;
};
using MeshRayIndexPtr = std::unique_ptr<MeshRayIndex, MeshRayIndexDeleter>;

// Many short rays in one small place, as a car's wheels cast each step: the
// broadphase is asked once for what lies there, and each ray then tests only
// that, in the order Bullet's own rayTest visits it, so every result is the
// one world.rayTest would give.
class LocalRays {
 public:
  // Everything whose bounds come within `reach` of `centre`, as the world
  // stands now; good until anything moves or comes or goes.
  void gather(btCollisionWorld& world, const btVector3& centre, btScalar reach);
  void clear() { gathered_ = false; }
  // world.rayTest(from, to, cb): from what was gathered when the ray lies
  // inside it, from the whole world otherwise.
  void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
               btCollisionWorld::RayResultCallback& cb);

 private:
  bool gathered_ = false;
  btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
  // A gathered object, with what its rays need worked out at its first ray
  // of the step rather than at every one.
  struct Near {
    btCollisionObject* object = nullptr;
    bool looked = false;
    const MeshRayIndex* mesh = nullptr;
    btTransform toLocal = btTransform::getIdentity();
  };
  std::vector<Near> near_;  // in the broadphase's visiting order
  std::vector<uint32_t> scratch_;
};
// The body's btRigidBody, with pending changes applied first. Its pointer
// stays the same for the component's life; it is in the world while the
// component is active and enabled. The body frame is the object's pose
// moved to the centre of mass (see bodyToObject).
btRigidBody& bulletBody(RigidBody& body);
// Object pose -> body frame (the centre of mass offset applied), and back.
btTransform objectToBody(const RigidBody& body, const glm::vec3& pos, const glm::quat& rot);
void bodyToObject(const RigidBody& body, const btTransform& t, glm::vec3& pos, glm::quat& rot);

}  // namespace physics_internal

struct Collider::State {
  physics_internal::Owner owner;
  Ref<PhysicsWorld> world;
  bool registered = false;  // in the world's live list
  bool inWorld = false;     // standalone object added to Bullet
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // a mesh's shared edges, from its first contact; the shape points at it
  std::unique_ptr<btCollisionShape> shape;
  physics_internal::MeshRayIndexPtr rays;  // for the shape above, once a ray needed it
  glm::vec3 builtScale{0.0f};
  std::unique_ptr<btCollisionObject> standalone;
  RigidBody* body = nullptr;  // the body it belongs to or rides on
  btTransform localToBody = btTransform::getIdentity();
};

struct RigidBody::State {
  physics_internal::Owner owner;
  Ref<PhysicsWorld> world;
  bool registered = false;
  bool inWorld = false;
  int depth = 0;
  std::unique_ptr<btEmptyShape> empty;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> parts;  // compound child index -> collider
  btVector3 force{0, 0, 0};
  btVector3 torque{0, 0, 0};
  glm::vec3 lastPos{0.0f};
  glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
};

struct PhysicsWorld::Impl {
  struct TriggerPair {
    uint64_t volumeId = 0;
    uint64_t otherId = 0;
    Ref<Object> volume;      // the trigger collider's object
    Ref<Object> volumeBody;  // the object of the body it rides on, if another
    Ref<Object> other;       // the other body's (or static collider's) object
  };

  explicit Impl(PhysicsWorld& owner);

  PhysicsWorld& self;
  // Pools of a few hundred contact manifolds and algorithms: a course needs
  // far fewer, Bullet takes more from the heap when they run out, and its
  // default of 4096 each wrote some 4 MB at every scene start.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<RigidBody*> bodies;      // live, parents before children
  std::vector<Collider*> colliders;    // live
  std::vector<Collider*> bodyTriggers; // triggers riding on bodies, in the world
  std::vector<Collider*> dirtyColliders;
  std::vector<RigidBody*> dirtyBodies;
  std::vector<TriggerPair> pairs;      // overlapping after the last step, sorted
  bool bodiesUnsorted = false;

  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void detachCollider(Collider& c);
  void wakeAround(btCollisionObject& o);
  void addBody(RigidBody& b);
  void removeBody(RigidBody& b);
  void detachBody(RigidBody& b);
  void markBodyDirty(RigidBody& b);
  void colliderChanged(Collider& c);
  void flush();
  void placeCollider(Collider& c);
  void rebuildBody(RigidBody& b);
  void applyBodyGravity(RigidBody& b);
  void preStep(float dt);
  void postStep();
  void reportTriggers();
  void detachAll();
};

}  // namespace sl
