#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace game {

// A debris blast: each time it is shown it throws every body around it
// outwards and along the player's direction of travel, then clears the
// debris away a few seconds later.
class ChildCount : public sl::Component {
 public:
  static constexpr float kUpwardsModifier = 2.0f;
  static constexpr float kPush = 700.0f;
  static constexpr float kRemoveAfter = 4.0f;

  std::vector<sl::Ref<sl::Object>> Childs;
  float radius = 10.0f;
  float power = 20.0f;

  void onEnable() override;
  void fixedUpdate() override;
  void Deattch();

 private:
  void blast(const glm::vec3& p);

  // Showing a hierarchy enables this object before the pieces below it, so
  // the blast waits for the next physics step, when they are all in the
  // world; the forces act in that same step either way.
  glm::vec3 centre_{0.0f};
  bool pending_ = false;
};

}  // namespace game
