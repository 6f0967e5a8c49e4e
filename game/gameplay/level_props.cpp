#include "game/gameplay/level_props.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "game/gameplay/child_count.h"
#include "game/gameplay/instantiate_object.h"
#include "game/gameplay/object_rotation.h"
#include "game/gameplay/rotate.h"

namespace game {
namespace {

constexpr float kPiece = 0.5f;       // edge of a debris crate
constexpr float kPieceMass = 2.0f;   // light enough for the push to throw it

void buildBoxDebris(sl::Object& root, const sl::MeshPtr& mesh, const sl::MaterialPtr& wood) {
  sl::Engine& e = root.engine();
  // Two layers of four, a little apart so no two start overlapping.
  int n = 0;
  for (int layer = 0; layer < 2; ++layer) {
    for (int k = 0; k < 4; ++k) {
      sl::Object& piece = e.create("Piece" + std::to_string(n++), &root);
      const float x = (k % 2 == 0 ? -0.6f : 0.6f), z = (k < 2 ? -0.6f : 0.6f);
      piece.setLocalPosition({x, 0.6f * static_cast<float>(layer), z});
      piece.setLocalEuler({0.0f, 20.0f * static_cast<float>(k + layer), 0.0f});
      piece.add<sl::MeshRenderer>(mesh, wood);
      piece.add<sl::BoxCollider>().setSize(glm::vec3(kPiece));
      piece.add<sl::RigidBody>().setMass(kPieceMass);
    }
  }
  sl::Object& dust = e.create("Dust", &root);
  dust.add<sl::ParticleSystem>(sl::ParticlePreset::Debris);
  // Last, so the pieces are in the world when the blast looks for them.
  root.add<ChildCount>();
}

void fit(sl::Object& o) {
  if (o.compareTag("Box")) {
    if (!o.get<InstantiateObject>()) o.add<InstantiateObject>().debris = kBoxDebrisPrefab;
  } else if (o.compareTag("Spinner")) {
    if (!o.get<ObjectRotation>()) {
      auto& spin = o.add<ObjectRotation>();
      spin.speed = CourseProps::kSpinnerDegreesPerSecond;
      spin.y = true;
    }
  } else if (o.compareTag("Coin") || o.compareTag("Time") || o.compareTag("NOS")) {
    if (!o.get<Rotate>()) o.add<Rotate>();
  }
  for (size_t i = 0; i < o.childCount(); ++i) fit(*o.child(i));
}

}  // namespace

void registerPropPrefabs(sl::Engine& engine) {
  if (engine.hasPrefab(kBoxDebrisPrefab)) return;
  // One mesh and material for every burst, as the crates share theirs.
  sl::MeshPtr mesh = sl::meshes::box(glm::vec3(kPiece));
  sl::MaterialPtr wood = sl::Material::make({0.72f, 0.50f, 0.26f, 1.0f}, "stripes");
  wood->setTextureScale({0.5f, 0.5f});
  engine.registerPrefab(kBoxDebrisPrefab,
                        [mesh, wood](sl::Object& root) { buildBoxDebris(root, mesh, wood); });
}

void attachProps(sl::Object& courseRoot) {
  if (!courseRoot.get<CourseProps>()) courseRoot.add<CourseProps>();
}

void CourseProps::awake() { fit(object()); }

}  // namespace game
