/*
 * Builds a see-through double of each vehicle that has a ghost name and registers the builder with
 * the engine as a prefab. The builder hangs a shell and four wheels under the root, gives the root
 * a kinematic body with a trigger box, and leaves it inactive. Tyers on the root holds what later
 * code needs to reach: the two tints, the paint material and the wheel objects in order.
 */
#include "game/ghost/ghost_prefabs.h"

#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ghost/tyers.h"
#include "game/prefabs/contact_shadow.h"
#include "game/prefabs/vehicle_bodies.h"

namespace game {
namespace {

constexpr glm::vec4 kOldColor{0.62f, 0.86f, 1.0f, 0.38f};  // pale blue
constexpr glm::vec4 kNewColor{1.0f, 0.42f, 0.32f, 0.45f};  // warm red while the player is inside

sl::MaterialPtr translucent(const glm::vec4& color, float gloss, const char* name) {
  auto m = sl::Material::make(color);
  m->setName(name);
  m->setTransparent(true);
  m->setGloss(gloss);
  return m;
}

sl::Object& part(sl::Object& parent, const std::string& name, const glm::vec3& at) {
  sl::Object& o = parent.engine().create(name, &parent);
  o.setLocalPosition(at);
  return o;
}

}  // namespace

void buildGhostCar(sl::Object& root, const VehicleModel& model) {
  const bool keep = root.engine().renderMeshes();
  VehicleBodyMesh body = buildVehicleBody(model, keep);
  const VehicleBodyLayout& l = body.layout;
  auto& tyers = root.add<Tyers>();
  tyers.OldColor = kOldColor;
  tyers.NewColor = kNewColor;

  // The paint takes the overlap colour; trim and glass stay a darker shade
  // so the shape still reads through the tint.
  auto paint = translucent(kOldColor, 0.6f, "GhostPaint");
  auto trim = translucent({0.1f, 0.16f, 0.24f, 0.3f}, 0.3f, "GhostTrim");
  tyers.CarMaterials.push_back(paint);
  std::vector<sl::MaterialPtr> mats;
  // One entry per body material, in the same order, so the mesh's material slots still line up.
  // The paint is recognised by being the same material object as `body.paint`.
  for (const sl::MaterialPtr& m : body.body.materials) mats.push_back(m == body.paint ? paint : trim);
  sl::Object& shell = part(root, "Body", glm::vec3(0.0f));
  shell.add<sl::MeshRenderer>(body.body.mesh, mats).setCastShadows(false);

  // Same names and places as the vehicle's wheels, so their recorded
  // poses fit.
  sl::Object& wheels = part(root, "Wheels", glm::vec3(0.0f));
  PartMesh wheelMesh = buildWheelMesh(model, false, keep);
  const sl::MeshPtr lightWheel = buildWheelMesh(model, true, keep).mesh;
  auto rubber = translucent({0.08f, 0.1f, 0.14f, 0.35f}, 0.2f, "GhostTyre");
  const float x = model.track * 0.5f;
  // Front pair then rear pair, negative x first. The order has to agree with kWheelNames, and
  // through `tyers.wheels` with the recorded wheel tracks, which playback matches by index.
  const glm::vec3 at[4] = {{-x, l.wheelY, l.frontZ}, {x, l.wheelY, l.frontZ}, {-x, l.wheelY, l.rearZ}, {x, l.wheelY, l.rearZ}};
  for (int i = 0; i < sl::VehicleController::kWheelCount; ++i) {
    const std::string name(sl::VehicleController::kWheelNames[static_cast<size_t>(i)]);
    sl::Object& w = part(wheels, name, at[i]);
    sl::Object& tyre = part(w, "Tyre", glm::vec3(0.0f));
    // The half turn for the wheels on the negative side sits on the child, because playback
    // overwrites the rotation of the wheel object itself and would wipe it there.
    if (at[i].x < 0.0f) tyre.setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    auto& r = tyre.add<sl::MeshRenderer>(wheelMesh.mesh, rubber);
    r.setCastShadows(false);
    r.setLightMesh(lightWheel);
    tyers.wheels.push_back(&w);
  }

  // A kinematic body carries the volume along as playback moves the car;
  // with no solid collider it pushes nothing and nothing lands on it.
  auto& rb = root.add<sl::RigidBody>();
  rb.setKinematic(true);
  rb.setUseGravity(false);
  // The smallest box holding both chassis and cabin. If they span heights 0.2 to 0.8 and 0.7 to
  // 1.3, the volume is 1.1 high and centred at 0.75.
  const glm::vec3 lo = glm::min(l.chassisCenter - l.chassisSize * 0.5f, l.cabinCenter - l.cabinSize * 0.5f);
  const glm::vec3 hi = glm::max(l.chassisCenter + l.chassisSize * 0.5f, l.cabinCenter + l.cabinSize * 0.5f);
  auto& volume = root.add<sl::BoxCollider>();
  volume.setTrigger(true);
  volume.setSize(hi - lo);
  volume.setCenter((lo + hi) * 0.5f);

  addContactShadow(root, model.width, model.length, 0.4f, true);
  root.setTag("Ghost");
  root.setActive(false);
}

void registerGhostPrefabs(sl::Engine& engine) {
  for (const VehicleModel& model : vehicleModels()) {
    if (model.GhostName.empty()) {
      sl::log::warning("Vehicle \"" + model.name + "\" has no GhostName; it drives without a ghost car");
      continue;
    }
    // The model is captured by value, so the builder has its own copy whenever the engine calls
    // it.
    engine.registerPrefab(model.GhostName, [model](sl::Object& root) { buildGhostCar(root, model); });
  }
}

}  // namespace game
