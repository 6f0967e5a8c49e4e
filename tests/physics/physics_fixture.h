#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace physics_test {

constexpr double kDt = 1.0 / 60.0;

// An engine with its physics world and a few builders.
struct Scene {
  sl::Engine engine;
  sl::PhysicsWorld& physics = sl::PhysicsWorld::install(engine);

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  sl::Object& box(const std::string& name, const glm::vec3& pos, const glm::vec3& size) {
    sl::Object& o = engine.create(name);
    o.setPosition(pos);
    o.add<sl::BoxCollider>().setSize(size);
    return o;
  }
  // A floor whose top face is at y = top.
  sl::Object& floor(const std::string& name, float top) {
    return box(name, {0.0f, top - 0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
  }
  sl::RigidBody& ball(const std::string& name, const glm::vec3& pos, float radius = 0.5f) {
    sl::Object& o = engine.create(name);
    o.setPosition(pos);
    o.add<sl::SphereCollider>().setRadius(radius);
    return o.add<sl::RigidBody>();
  }
};

}  // namespace physics_test
