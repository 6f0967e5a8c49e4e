#include "engine/physics/bullet_internal.h"

#include <LinearMath/btAabbUtil2.h>

namespace sl::physics_internal {
namespace {

bool inside(const btVector3& p, const btVector3& lo, const btVector3& hi) {
  return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
         p.z() <= hi.z();
}

}  // namespace

// The broadphase's box query walks its trees depth first in the same order
// as its ray query, and a ray inside the box can only meet objects whose
// bounds meet the box; those it does not meet report no hit. So testing the
// gathered objects in order, each as rayTest would, gives its very result.
void LocalRays::gather(btCollisionWorld& world, const btVector3& centre, btScalar reach) {
  struct Collect : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
      out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  } collect;
  near_.clear();
  collect.out = &near_;
  const btVector3 r(reach, reach, reach);
  lo_ = centre - r;
  hi_ = centre + r;
  world.getBroadphase()->aabbTest(lo_, hi_, collect);
  gathered_ = true;
}

void LocalRays::rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                        btCollisionWorld::RayResultCallback& cb) const {
  if (!gathered_ || !inside(from, lo_, hi_) || !inside(to, lo_, hi_)) {
    world.rayTest(from, to, cb);
    return;
  }
  btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
  fromT.setOrigin(from);
  toT.setOrigin(to);
  btVector3 rayLo = from, rayHi = from;
  rayLo.setMin(to);
  rayHi.setMax(to);
  for (btCollisionObject* o : near_) {
    // As Bullet's own ray callback: nothing can come closer than a hit at 0.
    if (cb.m_closestHitFraction == btScalar(0)) break;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    // Bounds the ray's own box misses, the ray misses too.
    if (!TestAabbAgainstAabb2(rayLo, rayHi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
    if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  }
}

}  // namespace sl::physics_internal
