/*
 * Builds a garage model from a vehicle description: a root with children for the body, brake
 * lights, four tyres and a ground shadow, plus components that expose the paint. VehicleLook,
 * CarMaterial and CarTextureChange are all given the body's own paint, so recolouring and
 * texturing act on the same material.
 */
#include "game/garage/display_car.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/render/mesh_renderer.h"
#include "game/garage/car_material.h"
#include "game/garage/car_texture_change.h"
#include "game/garage/paint_settings.h"
#include "game/prefabs/contact_shadow.h"
#include "game/prefabs/vehicle_bodies.h"
#include "game/prefabs/vehicle_look.h"

namespace game {

sl::Object& buildDisplayCar(sl::Object& parent, const std::string& name, const VehicleModel& model, int index) {
  sl::Engine& e = parent.engine();
  sl::Object& root = e.create(name, &parent);
  VehicleBodyMesh body = buildVehicleBody(model);
  const VehicleBodyLayout& l = body.layout;

  sl::Object& shell = e.create("Body", &root);
  auto& paintRenderer = shell.add<sl::MeshRenderer>(body.body.mesh, body.body.materials);
  sl::Object& brakes = e.create("Brakes", &root);
  brakes.add<sl::MeshRenderer>(body.brakeLights, sl::Material::make({0.4f, 0.03f, 0.03f, 1.0f})).setCastShadows(false);

  PartMesh wheel = buildWheelMesh(model);
  const float x = model.track * 0.5f;
  const float y = l.wheelY;
  // Wheels sit half the track to either side of the centre line: a track of 1.6 gives x = -0.8 and
  // 0.8.
  const glm::vec3 at[4] = {{-x, y, l.frontZ}, {x, y, l.frontZ}, {-x, y, l.rearZ}, {x, y, l.rearZ}};
  sl::Object& wheels = e.create("Wheels", &root);
  for (const glm::vec3& p : at) {
    sl::Object& tyre = e.create("Tyre", &wheels);
    tyre.setLocalPosition(p);
    // One wheel mesh serves both sides, so the tyres at negative x are turned half a turn about
    // the vertical axis.
    if (p.x < 0.0f) tyre.setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    tyre.add<sl::MeshRenderer>(wheel.mesh, wheel.materials);
  }
  // On the turntable the ground never moves: the patch needs no looking down.
  sl::Object& blob = e.create("ContactShadow", &root);
  // The root is raised further down by this same max(), so subtracting it keeps the patch 0.012
  // above the parent's origin. With wheelRadius 0.35 and wheelY 0.30 the root rises 0.05 and the
  // patch sits at -0.038 inside it.
  blob.setLocalPosition({0.0f, 0.012f - std::max(0.0f, model.wheelRadius - l.wheelY), 0.0f});
  blob.add<sl::MeshRenderer>(contactShadowMesh(model.width * 0.5f, model.length * 0.5f), contactShadowMaterial(0.55f))
      .setCastShadows(false);
  // Tyres on the turntable, whatever the springs' length.
  root.setLocalPosition({0.0f, std::max(0.0f, model.wheelRadius - l.wheelY), 0.0f});

  auto& look = root.add<VehicleLook>();
  look.paint = body.paint;
  look.paintRenderers.push_back(&paintRenderer);
  root.add<CarMaterial>().CarMat = body.paint;
  auto& texture = root.add<CarTextureChange>();
  texture.Mat = body.paint;
  texture.CarTexture = paintSettings().textureNames(index);
  texture.carindex = index;
  return root;
}

}  // namespace game
