#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

class PhysicsWorld;
class RigidBody;

// How a surface drives, for wheels that roll on it: `grip` scales the
// tyres' friction and `drag` adds rolling resistance in m/s² (grass and
// verges: less grip, more drag; the road: 1 and 0).
struct Surface {
  float grip = 1.0f;
  float drag = 0.0f;
};

// A collision shape on an object. It belongs to the nearest RigidBody on its
// object or above it (all such colliders form that body's shape); with no
// RigidBody above it, it is static geometry. Sizes are in the object's local
// units and take the object's scale when the shape is built (on enable, or
// on syncTransform()). The collider's own enabled flag and its object's
// active state decide whether it takes part at all.
//
// Friction and restitution combine by averaging, so a grippy tyre on a
// slick ramp lands in between (Bullet's default product makes every
// surface feel like ice); a body made of several colliders uses the values
// of its first one.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  const glm::vec3& center() const { return center_; }
  void setCenter(const glm::vec3& c);
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool trigger);
  // Static geometry that bodies pass through but queries (rays, sweeps,
  // overlaps) still meet: scenery the camera keeps clear of and cars fly
  // through, such as a banner over a jump.
  bool queryOnly() const { return queryOnly_; }
  void setQueryOnly(bool queryOnly);
  float friction() const { return friction_; }
  void setFriction(float f);
  const Surface& surface() const { return surface_; }
  void setSurface(const Surface& s);
  float restitution() const { return restitution_; }
  void setRestitution(float r);

  // The body this collider is part of (null for static geometry and before
  // it first took part in a step).
  RigidBody* attachedRigidBody() const;

  // Static geometry re-reads its object's pose and scale; a body's collider
  // makes the body rebuild its shape.
  void syncTransform();

  // Stable creation order; ties in reports are broken by it.
  uint64_t physicsId() const { return id_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  struct State;  // Bullet side, see bullet_internal.h
  State& state() { return *state_; }

 protected:
  // The shape or its settings changed: rebuild before the next step.
  void shapeChanged();

 private:
  uint64_t id_;
  glm::vec3 center_{0.0f};
  bool isTrigger_ = false;
  bool queryOnly_ = false;
  Surface surface_;
  float friction_ = 0.6f;
  float restitution_ = 0.0f;
  std::unique_ptr<State> state_;
};

class BoxCollider : public Collider {
 public:
  // Full edge lengths, like the size of the box it wraps.
  const glm::vec3& size() const { return size_; }
  void setSize(const glm::vec3& size);

 private:
  glm::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  float radius() const { return radius_; }
  void setRadius(float r);
  // Total length including both caps; a height below 2 × radius is a sphere.
  float height() const { return height_; }
  void setHeight(float h);
  Axis axis() const { return axis_; }
  void setAxis(Axis a);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis axis_ = Axis::Y;
};

// The convex hull of a set of points (local units).
class ConvexCollider : public Collider {
 public:
  const std::vector<glm::vec3>& points() const { return points_; }
  void setPoints(std::vector<glm::vec3> points);

 private:
  std::vector<glm::vec3> points_;
};

// A triangle mesh (local units; indices in threes). Static geometry only:
// on a body it is left out of the body's shape, with a log line.
class MeshCollider : public Collider {
 public:
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  void setMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace sl
