#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>

#include "game/ghost/wb_quaternion.h"
#include "game/ghost/wb_vector3.h"

namespace game {

// One recorded frame of the vehicle body. The wrappers are held by value
// (optional stands for a null reference), so a frame costs no allocation.
class GhostShot {
 public:
  float timeMark = 0;
  std::optional<std::string> Type;  // never set by the game; files from elsewhere may carry one
  std::optional<WB_Vector3> _posMark;
  std::optional<WB_Quaternion> _rotMark;

  GhostShot() = default;
  GhostShot(float time, const glm::vec3& pos, const glm::quat& rot)
      : timeMark(time), _posMark(pos), _rotMark(rot) {}

  // A missing wrapper reads as the zero vector and the identity rotation.
  glm::vec3 posMark() const { return _posMark ? glm::vec3(*_posMark) : glm::vec3(0.0f); }
  void posMark(const glm::vec3& v) { _posMark = WB_Vector3(v); }
  glm::quat rotMark() const { return _rotMark ? glm::quat(*_rotMark) : glm::identity<glm::quat>(); }
  void rotMark(const glm::quat& q) { _rotMark = WB_Quaternion(q); }

  bool operator==(const GhostShot&) const = default;
};

}  // namespace game
