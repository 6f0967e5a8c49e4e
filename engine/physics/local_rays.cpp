#include "engine/physics/bullet_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

namespace sl::physics_internal {

// The leaves of a mesh's quantized tree in the tree's own order, each with
// its triangle as Bullet reads it, and a grid over the mesh's x and z that
// lists, per cell, the leaves whose bounds reach into it. A ray then visits
// the leaves of the cells it crosses, in tree order, putting each through
// the very tests Bullet's tree walk makes: it meets the same triangles in
// the same order, without walking the tree.
struct MeshRayIndex {
  struct Leaf {
    unsigned short qmin[3], qmax[3];
    btVector3 bounds[2];
    btVector3 corner[3];
    int part = 0;
    int triangle = 0;
  };
  btQuantizedBvh* bvh = nullptr;
  std::vector<Leaf> leaves;
  btScalar x0 = 0, z0 = 0, perCell = 1;
  int nx = 1, nz = 1;
  std::vector<uint32_t> first;  // per cell, into `inCell`; one more at the end
  std::vector<uint32_t> inCell;

  int cellX(btScalar x) const { return std::clamp(static_cast<int>(std::floor((x - x0) * perCell)), 0, nx - 1); }
  int cellZ(btScalar z) const { return std::clamp(static_cast<int>(std::floor((z - z0) * perCell)), 0, nz - 1); }
};

void MeshRayIndexDeleter::operator()(MeshRayIndex* index) const { delete index; }

namespace {

MeshRayIndexPtr buildIndex(btBvhTriangleMeshShape& shape) {
  btOptimizedBvh* bvh = shape.getOptimizedBvh();
  if (!bvh || !bvh->isQuantized()) return nullptr;
  MeshRayIndexPtr index(new MeshRayIndex);
  index->bvh = bvh;
  btStridingMeshInterface* mesh = shape.getMeshInterface();
  const btVector3& scaling = mesh->getScaling();
  const auto& nodes = bvh->getQuantizedNodeArray();
  for (int n = 0; n < nodes.size(); ++n) {
    const btQuantizedBvhNode& node = nodes[n];
    if (!node.isLeafNode()) continue;
    MeshRayIndex::Leaf leaf;
    std::copy(node.m_quantizedAabbMin, node.m_quantizedAabbMin + 3, leaf.qmin);
    std::copy(node.m_quantizedAabbMax, node.m_quantizedAabbMax + 3, leaf.qmax);
    leaf.bounds[0] = bvh->unQuantize(node.m_quantizedAabbMin);
    leaf.bounds[1] = bvh->unQuantize(node.m_quantizedAabbMax);
    leaf.part = node.getPartId();
    leaf.triangle = node.getTriangleIndex();
    // The corners read as Bullet's own ray walk reads them.
    const unsigned char* vertexBase;
    int vertexCount, stride, indexStride, faceCount;
    PHY_ScalarType type, indexType;
    const unsigned char* indexBase;
    mesh->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, type, stride, &indexBase, indexStride, faceCount,
                                           indexType, leaf.part);
    const unsigned char* face = indexBase + leaf.triangle * indexStride;
    for (int j = 2; j >= 0; --j) {
      int vi = 0;
      switch (indexType) {
        case PHY_INTEGER: vi = reinterpret_cast<const unsigned int*>(face)[j]; break;
        case PHY_SHORT: vi = reinterpret_cast<const unsigned short*>(face)[j]; break;
        case PHY_UCHAR: vi = face[j]; break;
        default: mesh->unLockReadOnlyVertexBase(leaf.part); return nullptr;
      }
      if (type == PHY_FLOAT) {
        const float* v = reinterpret_cast<const float*>(vertexBase + vi * stride);
        leaf.corner[j] = btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
      } else {
        const double* v = reinterpret_cast<const double*>(vertexBase + vi * stride);
        leaf.corner[j] = btVector3(btScalar(v[0]) * scaling.getX(), btScalar(v[1]) * scaling.getY(),
                                   btScalar(v[2]) * scaling.getZ());
      }
    }
    mesh->unLockReadOnlyVertexBase(leaf.part);
    index->leaves.push_back(leaf);
  }
  if (index->leaves.empty()) return nullptr;

  btVector3 lo = index->leaves[0].bounds[0], hi = index->leaves[0].bounds[1];
  for (const auto& l : index->leaves) {
    lo.setMin(l.bounds[0]);
    hi.setMax(l.bounds[1]);
  }
  // About as many cells as leaves, none smaller than a metre.
  const btScalar w = std::max(hi.x() - lo.x(), btScalar(1)), d = std::max(hi.z() - lo.z(), btScalar(1));
  const btScalar cell = std::max(btScalar(1), std::sqrt(w * d / static_cast<btScalar>(index->leaves.size())));
  index->x0 = lo.x();
  index->z0 = lo.z();
  index->perCell = btScalar(1) / cell;
  index->nx = std::clamp(static_cast<int>(w / cell) + 1, 1, 256);
  index->nz = std::clamp(static_cast<int>(d / cell) + 1, 1, 256);
  // Each leaf goes in every cell its bounds reach, widened a little so that
  // a ray the tree would let through its box is always in one of them.
  constexpr btScalar kSlack = btScalar(0.01);
  std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(index->nx * index->nz));
  for (uint32_t i = 0; i < index->leaves.size(); ++i) {
    const auto& b = index->leaves[i].bounds;
    for (int z = index->cellZ(b[0].z() - kSlack); z <= index->cellZ(b[1].z() + kSlack); ++z) {
      for (int x = index->cellX(b[0].x() - kSlack); x <= index->cellX(b[1].x() + kSlack); ++x) {
        cells[static_cast<size_t>(z * index->nx + x)].push_back(i);
      }
    }
  }
  index->first.reserve(cells.size() + 1);
  for (const auto& c : cells) {
    index->first.push_back(static_cast<uint32_t>(index->inCell.size()));
    index->inCell.insert(index->inCell.end(), c.begin(), c.end());
  }
  index->first.push_back(static_cast<uint32_t>(index->inCell.size()));
  return index;
}

// What Bullet's ray test hands a mesh's triangles to, reporting hits with
// the normal turned into the world.
struct MeshRayCallback : btTriangleRaycastCallback {
  MeshRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
                  const btCollisionObject* object, const btTransform& world)
      : btTriangleRaycastCallback(from, to, result.m_flags), result(&result), object(object), world(world) {}
  btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = triangle;
    const btVector3 worldNormal = world.getBasis() * normal;
    btCollisionWorld::LocalRayResult hit(object, &info, worldNormal, fraction);
    return result->addSingleResult(hit, true);
  }
  btCollisionWorld::RayResultCallback* result;
  const btCollisionObject* object;
  btTransform world;
};

// Bullet's ray test against one mesh (btCollisionWorld::rayTestSingle for a
// btBvhTriangleMeshShape), with the tree walk replaced by the grid.
void rayTestMesh(const MeshRayIndex& index, const btVector3& from, const btVector3& to, const btCollisionObject& o,
                 const btTransform& toLocal, btCollisionWorld::RayResultCallback& cb, std::vector<uint32_t>& scratch) {
  const btTransform& world = o.getWorldTransform();
  const btVector3 source = toLocal * from;
  const btVector3 target = toLocal * to;
  MeshRayCallback rcb(source, target, cb, &o, world);
  rcb.m_hitFraction = cb.m_closestHitFraction;

  // The set-up of the tree's ray walk.
  btVector3 direction = target - source;
  direction.safeNormalize();
  const btScalar lambdaMax = direction.dot(target - source);
  for (int k = 0; k < 3; ++k) {
    direction[k] = direction[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[k];
  }
  const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
  btVector3 boxLo = source, boxHi = source;
  boxLo.setMin(target);
  boxHi.setMax(target);
  unsigned short qlo[3], qhi[3];
  index.bvh->quantizeWithClamp(qlo, boxLo, 0);
  index.bvh->quantizeWithClamp(qhi, boxHi, 1);

  constexpr btScalar kSlack = btScalar(0.01);
  const int xa = index.cellX(boxLo.x() - kSlack), xb = index.cellX(boxHi.x() + kSlack);
  const int za = index.cellZ(boxLo.z() - kSlack), zb = index.cellZ(boxHi.z() + kSlack);
  // One cell (a wheel's ray, nearly always) lists its leaves in order as
  // they are; more are merged into the tree's order.
  const uint32_t* begin;
  const uint32_t* end;
  if (xa == xb && za == zb) {
    const size_t c = static_cast<size_t>(za * index.nx + xa);
    begin = index.inCell.data() + index.first[c];
    end = index.inCell.data() + index.first[c + 1];
  } else {
    scratch.clear();
    for (int z = za; z <= zb; ++z) {
      for (int x = xa; x <= xb; ++x) {
        const size_t c = static_cast<size_t>(z * index.nx + x);
        scratch.insert(scratch.end(), index.inCell.begin() + index.first[c], index.inCell.begin() + index.first[c + 1]);
      }
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    begin = scratch.data();
    end = begin + scratch.size();
  }
  for (const uint32_t* it = begin; it != end; ++it) {
    const uint32_t i = *it;
    const MeshRayIndex::Leaf& leaf = index.leaves[i];
    if (!testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, leaf.qmin, leaf.qmax)) continue;
    btScalar param = 1.0;
    if (!btRayAabb2(source, direction, sign, leaf.bounds, param, 0.0f, lambdaMax)) continue;
    btVector3 corner[3] = {leaf.corner[0], leaf.corner[1], leaf.corner[2]};
    rcb.processTriangle(corner, leaf.part, leaf.triangle);
  }
}

bool inside(const btVector3& p, const btVector3& lo, const btVector3& hi) {
  return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
         p.z() <= hi.z();
}

// The index of a static mesh collider's shape, made on first use.
const MeshRayIndex* meshIndexOf(const btCollisionObject& o) {
  if (o.getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return nullptr;
  Owner* owner = ownerOf(&o);
  if (!owner || !owner->collider) return nullptr;
  Collider::State& s = owner->collider->state();
  if (s.shape.get() != o.getCollisionShape()) return nullptr;
  if (!s.rays) s.rays = buildIndex(*static_cast<btBvhTriangleMeshShape*>(s.shape.get()));
  return s.rays.get();
}

}  // namespace

// The broadphase's box query walks its trees depth first in the same order
// as its ray query, and a ray inside the box can only meet objects whose
// bounds meet the box; those it does not meet report no hit. So testing the
// gathered objects in order, each as rayTest would, gives its very result.
void LocalRays::gather(btCollisionWorld& world, const btVector3& centre, btScalar reach) {
  struct Collect : btBroadphaseAabbCallback {
    std::vector<Near>* out;
    bool process(const btBroadphaseProxy* proxy) override {
      Near n;
      n.object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      out->push_back(n);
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
                        btCollisionWorld::RayResultCallback& cb) {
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
  for (Near& n : near_) {
    btCollisionObject* o = n.object;
    // As Bullet's own ray callback: nothing can come closer than a hit at 0.
    if (cb.m_closestHitFraction == btScalar(0)) break;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    // Bounds the ray's own box misses, the ray misses too.
    if (!TestAabbAgainstAabb2(rayLo, rayHi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
    if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
    if (!n.looked) {
      n.looked = true;
      n.mesh = meshIndexOf(*o);
      if (n.mesh) n.toLocal = o->getWorldTransform().inverse();
    }
    if (n.mesh) {
      rayTestMesh(*n.mesh, from, to, *o, n.toLocal, cb, scratch_);
    } else {
      btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    }
  }
}

}  // namespace sl::physics_internal
