/*
 * Assembles a drivable car as a tree of objects under a root. registerVehiclePrefabs() gives the
 * engine one builder per model; when it runs, buildVehicle() first makes the body, whose layout
 * then places the colliders, wheels, lights, camera points and exhaust. The rigid body, paint and
 * controller components go on the root itself, and the VehicleTemplate there collects references
 * to the parts that the game behaviour needs.
 */
#include "game/prefabs/vehicle_prefabs.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/prefabs/contact_shadow.h"
#include "game/prefabs/vehicle_bodies.h"
#include "game/prefabs/vehicle_look.h"
#include "game/prefabs/vehicle_template.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

sl::Object& point(sl::Object& parent, const char* name, const glm::vec3& at) {
  sl::Object& o = parent.engine().create(name, &parent);
  o.setLocalPosition(at);
  return o;
}

// A camera waypoint at `at` looking at the car's middle.
sl::Object& waypoint(sl::Object& parent, const std::string& name, const glm::vec3& at, const glm::vec3& look) {
  sl::Object& o = parent.engine().create(name, &parent);
  o.setLocalPosition(at);
  glm::vec3 d = look - at;
  glm::vec3 flat(d.x, 0.0f, d.z);
  // Straight above or below the target the view direction is parallel to the up vector and the two
  // fix no rotation, so the point keeps its default one.
  if (glm::length(flat) > 1e-3f) o.setLocalRotation(glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0)));
  return o;
}

void afterBurner(sl::Object& root, const VehicleBodyLayout& l) {
  sl::Object& flame = point(root, "AfterBurner", l.exhaust);
  // Its +z points back along the exhaust.
  flame.setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  auto glow = sl::Material::make({1.0f, 0.55f, 0.15f, 0.8f});
  glow->setEmissive({1.6f, 0.7f, 0.2f});
  glow->setTransparent(true);
  glow->setUnlit(true);
  sl::Object& cone = point(flame, "Flame", {0.0f, 0.0f, 0.35f});
  cone.setLocalScale({0.35f, 0.35f, 1.0f});
  cone.add<sl::MeshRenderer>(sl::meshes::sphere(0.5f, 12, 8), glow).setCastShadows(false);
  auto& particles = flame.add<sl::ParticleSystem>(sl::ParticlePreset::NitroFlame);
  particles.settings().direction = glm::vec3(0.0f, 0.0f, 1.0f);
  particles.settings().localSpace = true;
  flame.setActive(false);
}

}  // namespace

void buildVehicle(sl::Object& root, const VehicleModel& model) {
  const bool keep = root.engine().renderMeshes();
  VehicleBodyMesh body = buildVehicleBody(model, keep);
  const VehicleBodyLayout& l = body.layout;

  // Body: a low box chassis and a cabin box, the centre of mass near the
  // axles so landings and kerbs do not tip it over.
  auto& rb = root.add<sl::RigidBody>();
  rb.setMass(model.mass);
  // A wheelRadius of 0.36 puts this 0.324 above the ground and 0.05 ahead of the middle.
  rb.setCenterOfMass({0.0f, model.wheelRadius * 0.9f, 0.05f});
  rb.setAngularDrag(0.1f);
  sl::Object& chassis = point(root, "Chassis", l.chassisCenter);
  auto& chassisBox = chassis.add<sl::BoxCollider>();
  chassisBox.setSize(l.chassisSize);
  chassisBox.setFriction(0.3f);
  sl::Object& cabin = point(root, "Cabin", l.cabinCenter);
  cabin.add<sl::BoxCollider>().setSize(l.cabinSize);
  cabin.get<sl::BoxCollider>()->setFriction(0.3f);

  sl::Object& shell = point(root, "Body", glm::vec3(0.0f));
  auto& paintRenderer = shell.add<sl::MeshRenderer>(body.body.mesh, body.body.materials);
  auto& look = root.add<VehicleLook>();
  // This has to be the material the shell's renderer draws with, or a colour set through
  // VehicleLook would not show.
  look.paint = body.paint;
  look.paintRenderers.push_back(&paintRenderer);

  auto& tmpl = root.add<VehicleTemplate>();
  tmpl.LightOn = sl::Material::make({0.4f, 0.03f, 0.03f, 1.0f});
  tmpl.LightOn->setName("LightOn");
  tmpl.LightOn->setGloss(0.6f);
  tmpl.LightOff = sl::Material::make({1.0f, 0.12f, 0.08f, 1.0f});
  tmpl.LightOff->setName("LightOff");
  tmpl.LightOff->setEmissive({1.8f, 0.15f, 0.08f});
  sl::Object& brakes = point(root, "Brakes", glm::vec3(0.0f));
  // Starts with the material that has no glow, so a new car's brake lights are dark. The mesh is
  // separate from the body's so that its material can be swapped alone.
  auto& brakeRenderer = brakes.add<sl::MeshRenderer>(body.brakeLights, tmpl.LightOn);
  brakeRenderer.setCastShadows(false);
  tmpl.Brakes = &brakeRenderer;

  // Wheels: Wheels/FL.. so each wheel's grandparent is the vehicle.
  sl::Object& wheels = point(root, "Wheels", glm::vec3(0.0f));
  PartMesh wheelMesh = buildWheelMesh(model, false, keep);
  // Only the mesh is kept: it is drawn with the full wheel's materials, so both meshes need their
  // submeshes in the same order.
  const sl::MeshPtr lightWheel = buildWheelMesh(model, true, keep).mesh;
  const float x = model.track * 0.5f;
  // Half the track to each side: a track of 1.6 gives x of -0.8 and 0.8. The order must match
  // kWheelNames and the wheel list in VehicleTemplate, and kWheelCount must not exceed these four
  // entries.
  const glm::vec3 at[4] = {{-x, l.wheelY, l.frontZ}, {x, l.wheelY, l.frontZ}, {-x, l.wheelY, l.rearZ}, {x, l.wheelY, l.rearZ}};
  for (int i = 0; i < sl::VehicleController::kWheelCount; ++i) {
    std::string name(sl::VehicleController::kWheelNames[static_cast<size_t>(i)]);
    sl::Object& w = point(wheels, name.c_str(), at[i]);
    // The mesh goes on a child so that the half turn for the left side leaves the wheel object w,
    // which the template refers to, with the same axes on both sides.
    sl::Object& tyre = point(w, "Tyre", glm::vec3(0.0f));
    // The mesh's outer face is +x: turn the left ones round.
    if (at[i].x < 0.0f) tyre.setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    tyre.add<sl::MeshRenderer>(wheelMesh.mesh, wheelMesh.materials).setLightMesh(lightWheel);
    tmpl.wheel.push_back(&w);
  }

  auto& vc = root.add<sl::VehicleController>();
  vc.setStats(model.stats);
  sl::VehicleSuspension s;
  s.wheelRadius = model.wheelRadius;
  s.restLength = l.restLength;
  s.stiffness = l.stiffness;
  s.travel = l.travel;
  // Critical damping of a spring for unit mass is twice the root of its stiffness. A stiffness of
  // 45 gives about 13.4, so compression gets about 3.35 and relaxation about 4.7; both stay well
  // under critical, and the spring extends more slowly than it gives way.
  const float critical = 2.0f * std::sqrt(l.stiffness);
  s.compressionDamping = 0.25f * critical;
  s.relaxationDamping = 0.35f * critical;
  s.drive = model.drive;
  vc.setSuspension(s);

  // Camera targets and flight paths, relative to the car.
  const float len = model.length;
  const glm::vec3 middle(0.0f, l.beltY, 0.0f);
  tmpl.TargetObj = &point(root, "TargetObj", {0.0f, l.beltY + 0.3f, 0.4f});
  tmpl.TargetFront = &point(root, "TargetFront", {0.0f, l.roofY + 0.2f, len * 0.5f + 2.0f});
  // Sits at the root's origin, so the waypoints below it are still offsets from the car. They are
  // created in flight order, and the last one is the opening pose.
  sl::Object& start = point(root, "StartPos", glm::vec3(0.0f));
  waypoint(start, "StartPoint0", {9.0f, 3.5f, 10.0f}, middle);
  waypoint(start, "StartPoint1", {-7.0f, 2.5f, 2.0f}, middle);
  waypoint(start, "StartPoint2", {0.0f, 3.0f, -len * 0.5f - 6.0f}, middle);
  // Offsets using len start from the bumper, so the distance to the car stays the same for long
  // and short models: a length of 4.2 gives z 16.1 here.
  waypoint(start, "StartPoint3", {4.0f, 6.0f, len * 0.5f + 14.0f}, middle);
  tmpl.StartPos = &start;
  sl::Object& end = point(root, "EndPos", glm::vec3(0.0f));
  waypoint(end, "EndPoint0", {6.0f, 2.0f, 2.0f}, middle);
  waypoint(end, "EndPoint1", {3.5f, 1.8f, len * 0.5f + 4.5f}, middle);
  waypoint(end, "EndPoint2", {-3.0f, 1.6f, len * 0.5f + 4.0f}, middle);
  tmpl.EndPos = &end;
  tmpl.TempPosBox = &point(root, "TempPosBox", {0.0f, l.beltY + 0.5f, len * 0.5f + 1.5f});
  // Headlights: a light carried by the car rather than baked into its body,
  // so every model has them; dark unless the course's theme lights them.
  sl::Object& beam = point(root, "Headlights", {0.0f, l.beltY, len * 0.5f + 0.1f});
  // A positive turn about x tips the forward +z downwards, by about 0.105 for each metre ahead.
  beam.setLocalRotation(glm::angleAxis(glm::radians(6.0f), glm::vec3(1, 0, 0)));  // dipped
  beam.add<sl::SpotLight>();
  afterBurner(root, l);
  addContactShadow(root, model.width, model.length, 0.75f, false);
  // Found by the name given in afterBurner(), so the two strings must match and that call must
  // come first.
  tmpl.AfterBurner = root.findChild("AfterBurner");

  tmpl.IsStart = model.IsStart;
  tmpl.GhostName = model.GhostName;
  tmpl.minFOV = model.minFOV;
  tmpl.MaxFOV = model.MaxFOV;
}

void registerVehiclePrefabs(sl::Engine& engine) {
  for (const VehicleModel& model : vehicleModels()) {
    // The builder holds its own copy of the model. parseVehicleModels() has already refused empty
    // and repeated names, so no two models register under the same one.
    engine.registerPrefab(model.name, [model](sl::Object& root) { buildVehicle(root, model); });
  }
}

// Only the key's name is passed on; the stored value is not read here.
void useStoredControlDirection(sl::TouchControls& controls) { controls.directionKey = std::string(keys::ControlDirection); }

}  // namespace game
