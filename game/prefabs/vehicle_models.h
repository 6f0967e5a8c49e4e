#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/vehicle/vehicle_controller.h"

namespace game {

enum class VehicleBody { Buggy, Muscle, Truck, Rally, Super };

// One entry of the vehicle list (assets/vehicles.json), in garage order.
struct VehicleModel {
  std::string name;  // the template's name
  VehicleBody body = VehicleBody::Buggy;
  int price = 0;
  sl::VehicleStats stats;
  glm::vec4 colour{1.0f};
  std::string GhostName;
  float minFOV = 60.0f;
  float MaxFOV = 75.0f;
  bool IsStart = true;
  sl::DriveWheels drive = sl::DriveWheels::Rear;
  float mass = 1200.0f;
  float length = 4.2f;  // body, metres
  float width = 1.9f;
  float wheelRadius = 0.36f;
  float wheelBase = 2.6f;
  float track = 1.6f;       // between the left and right wheel centres
  float clearance = 0.25f;  // ground to the chassis floor
};

// Reads the list; on the first problem returns nothing and sets error to a
// line naming the file, the entry and the field. The list is all or
// nothing: vehicle indices are stored in saves, so one cannot be skipped.
std::optional<std::vector<VehicleModel>> parseVehicleModels(const nlohmann::json& j, std::string_view file,
                                                          std::string& error);

// assets/vehicles.json, read once. Empty (with an error logged) when the
// file is missing or broken: no vehicle templates get registered, and a
// level refuses to start rather than drive a wrong car.
const std::vector<VehicleModel>& vehicleModels();

}  // namespace game
