#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/prefabs/vehicle_models.h"

namespace game {

// Where the parts of a built body sit, in the vehicle's frame (origin on
// the ground under the middle of the car, +z forward).
struct VehicleBodyLayout {
  float wheelY = 0.0f;  // wheel centres with the springs at full length (below the radius by the sag)
  float frontZ = 0.0f;  // front axle
  float rearZ = 0.0f;   // rear axle
  float beltY = 0.0f;   // top of the lower body
  float roofY = 0.0f;
  float restLength = 0.3f;
  float stiffness = 45.0f;
  float travel = 0.2f;
  glm::vec3 exhaust{0.0f};     // nitro flame
  glm::vec3 chassisSize{1.0f}; // collider boxes
  glm::vec3 chassisCenter{0.0f};
  glm::vec3 cabinSize{1.0f};
  glm::vec3 cabinCenter{0.0f};
};

// A mesh with a submesh per material.
struct PartMesh {
  sl::MeshPtr mesh;
  std::vector<sl::MaterialPtr> materials;
};

// A procedural body; materials[0] is the paint.
struct VehicleBodyMesh {
  PartMesh body;
  sl::MaterialPtr paint;
  sl::MeshPtr brakeLights;
  VehicleBodyLayout layout;
};

VehicleBodyLayout vehicleLayout(const VehicleModel& model);
// keepGeometry false, for a run that never draws: the meshes are empty, the
// layout and materials as ever.
VehicleBodyMesh buildVehicleBody(const VehicleModel& model, bool keepGeometry = true);
// Tyre and rim with its outer face towards +x; spokes show the spin.
// `light`: the same wheel in about half the triangles (coarser round, half
// the tread blocks, no bolts), for the quality levels that ask for it.
PartMesh buildWheelMesh(const VehicleModel& model, bool light = false, bool keepGeometry = true);

}  // namespace game
