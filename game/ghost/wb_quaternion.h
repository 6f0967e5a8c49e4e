#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

// Serializable stand-in for a rotation, scalar part first. Components are
// copied by name, so glm's own memory order never leaks into files.
class WB_Quaternion {
 public:
  float w = 0;
  float x = 0;
  float y = 0;
  float z = 0;

  WB_Quaternion() = default;
  WB_Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
  WB_Quaternion(const glm::quat& q) : w(q.w), x(q.x), y(q.y), z(q.z) {}  // NOLINT
  operator glm::quat() const {                                   // NOLINT
    glm::quat q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
  }

  bool operator==(const WB_Quaternion&) const = default;
};

}  // namespace game
