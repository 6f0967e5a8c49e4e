/*
 * Lays a soft dark patch on the ground under a car. addContactShadow builds the mesh and material,
 * parents the blob to the car and adds the component. Each frame lateUpdate casts down at the
 * static world, then either hides the blob or sets it on the surface, wider and fainter as the car
 * rises.
 */
#include "game/prefabs/contact_shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"

namespace game {
namespace {

constexpr float kLookFrom = 0.6f;  // above the car's origin
constexpr float kReach = 6.0f;     // fades out by this height
constexpr float kLift = 0.035f;    // over the ground, clear of its triangles

}  // namespace

sl::MeshPtr contactShadowMesh(float halfWidth, float halfLength) {
  sl::MeshBuilder b;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const int n = 24;
  // A superellipse: squarer than an ellipse, the car's footprint.
  auto at = [&](float a, float sx, float sz) {
    const float c = std::cos(a), s = std::sin(a);
    // The power pushes points out towards the corners: at 45 degrees 0.71 becomes about 0.81. It
    // works on absolute values, since a negative base would give NaN, and copysign restores the
    // quadrant.
    const float x = std::copysign(std::pow(std::abs(c), 0.6f), c), z = std::copysign(std::pow(std::abs(s), 0.6f), s);
    return glm::vec3(x * sx, 0.0f, z * sz);
  };
  const uint32_t centre = b.addVertex({glm::vec3(0.0f), up, {0.5f, 0.5f}, glm::vec4(1.0f)});
  std::vector<uint32_t> inner, outer;
  for (int i = 0; i < n; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(n);
    inner.push_back(b.addVertex({at(a, halfWidth * 0.7f, halfLength * 0.78f), up, {0, 0}, glm::vec4(1, 1, 1, 0.85f)}));
    // The outer ring reaches past the footprint with zero alpha, so blending from the inner ring's
    // 0.85 gives the soft edge.
    outer.push_back(b.addVertex({at(a, halfWidth * 1.12f, halfLength * 1.1f), up, {0, 0}, glm::vec4(1, 1, 1, 0.0f)}));
  }
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i), j = static_cast<size_t>((i + 1) % n);
    // Wound to face up in the game's left-handed frame.
    b.addTriangle(centre, inner[j], inner[k]);
    b.addTriangle(inner[k], inner[j], outer[j]);
    b.addTriangle(inner[k], outer[j], outer[k]);
  }
  return b.build();
}

sl::MaterialPtr contactShadowMaterial(float opacity) {
  auto m = sl::Material::make({0.0f, 0.0f, 0.02f, opacity});
  m->setName("ContactShadow");
  m->setUnlit(true);
  m->setTransparent(true);
  return m;
}

ContactShadow& addContactShadow(sl::Object& car, float width, float length, float opacity, bool withSunShadows) {
  sl::Object& blob = car.engine().create("ContactShadow", &car);
  auto material = contactShadowMaterial(opacity);
  blob.add<sl::MeshRenderer>(contactShadowMesh(width * 0.5f, length * 0.5f), material).setCastShadows(false);
  blob.setLocalPosition({0.0f, kLift, 0.0f});
  // The component sits on the car, not the blob, so it keeps running while the blob is hidden and
  // can show it again.
  auto& shadow = car.add<ContactShadow>();
  shadow.blob = &blob;
  shadow.material = material;
  shadow.opacity = opacity;
  shadow.withSunShadows = withSunShadows;
  return shadow;
}

void ContactShadow::lateUpdate() {
  // Only ever seen: a headless run draws nothing, and the cast down through
  // the course's triangles cost it a quarter of its frame.
  if (!blob || !material || engine().headless()) return;
  const bool sunDoesIt = sl::quality::current().shadows && !withSunShadows;
  sl::PhysicsWorld* physics = sl::PhysicsWorld::of(engine());
  if (sunDoesIt || !physics) {
    // Without a physics world the blob stays visible in its last pose, unfaded.
    if (blob->activeSelf() != !sunDoesIt) blob->setActive(!sunDoesIt);
    return;
  }
  const sl::Object& car = object();
  const glm::vec3 from = car.position() + glm::vec3(0.0f, kLookFrom, 0.0f);
  // The static world only: not the car itself, nor another car under it.
  auto hit = physics->sphereCast(from, glm::vec3(0.0f, -1.0f, 0.0f), 0.05f, kReach + kLookFrom,
                                 sl::QueryTriggers::Ignore, sl::QueryBodies::StaticOnly);
  // The cast starts 0.6 above the origin, so that is taken off again. A hit at 2.1 gives height
  // 1.5 and fade 0.75, and the squared fade below leaves about 0.56 of the opacity.
  const float height = hit ? std::max(0.0f, hit->distance - kLookFrom) : kReach;
  const float fade = 1.0f - std::clamp(height / kReach, 0.0f, 1.0f);
  // A normal with y under 0.3 is a slope steeper than about 72 degrees, treated like no ground.
  if (fade <= 0.01f || !hit || hit->normal.y < 0.3f) {
    if (blob->activeSelf()) blob->setActive(false);
    return;
  }
  if (!blob->activeSelf()) blob->setActive(true);
  const glm::vec3 n = glm::normalize(hit->normal);
  // Flattens the car's heading onto the surface. A car pointing straight along the normal leaves
  // almost nothing to normalize, so a cross product supplies a direction; n cannot lie along x
  // here, because its y passed the test above.
  glm::vec3 ahead = car.forward() - n * glm::dot(car.forward(), n);
  if (glm::length(ahead) < 1e-3f) ahead = glm::cross(n, glm::vec3(1.0f, 0.0f, 0.0f));
  ahead = glm::normalize(ahead);
  blob->setPosition(hit->point + n * kLift);
  blob->setRotation(glm::quatLookAtLH(ahead, n));
  const float spread = 1.0f + height * 0.12f;
  blob->setLocalScale({spread, 1.0f, spread});
  material->setColor({0.0f, 0.0f, 0.02f, opacity * fade * fade});
}

}  // namespace game
