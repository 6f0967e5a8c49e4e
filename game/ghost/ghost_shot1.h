#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "game/ghost/wb1_quaternion.h"
#include "game/ghost/wb1_vector3.h"

namespace game {

// One recorded frame of one wheel.
class GhostShot1 {
 public:
  float timeMark1 = 0;
  std::optional<WB1_Vector3> _posMark1;
  std::optional<WB1_Quaternion> _rotMark1;

  GhostShot1() = default;
  GhostShot1(float time, const glm::vec3& pos, const glm::quat& rot)
      : timeMark1(time), _posMark1(pos), _rotMark1(rot) {}

  // A missing wrapper reads as the zero vector and the identity rotation.
  glm::vec3 posMark1() const { return _posMark1 ? glm::vec3(*_posMark1) : glm::vec3(0.0f); }
  void posMark1(const glm::vec3& v) { _posMark1 = WB1_Vector3(v); }
  glm::quat rotMark1() const {
    return _rotMark1 ? glm::quat(*_rotMark1) : glm::identity<glm::quat>();
  }
  void rotMark1(const glm::quat& q) { _rotMark1 = WB1_Quaternion(q); }

  bool operator==(const GhostShot1&) const = default;
};

}  // namespace game
