#pragma once

#include <glm/glm.hpp>

namespace game {

// Serializable stand-in for a position: the platform vector itself is not
// a serializable class.
class WB1_Vector3 {
 public:
  float x = 0;
  float y = 0;
  float z = 0;

  WB1_Vector3() = default;
  WB1_Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  WB1_Vector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: converts like the platform value
  operator glm::vec3() const { return {x, y, z}; }     // NOLINT

  bool operator==(const WB1_Vector3&) const = default;
};

}  // namespace game
