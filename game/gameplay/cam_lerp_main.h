#pragma once

#include "engine/core/component.h"

namespace game {

// Walks its object through the children of `parent`, closing in on each
// waypoint by spherical interpolation from wherever it is.
class CamLerp_Main : public sl::Component {
 public:
  sl::Ref<sl::Object> parent;
  float t = 0.0f;
  float time2reach = 20.0f;
  int num = 0;

  void fixedUpdate() override;
  void OnNext();
  void OnPrevious();
  void OnLoop();
};

}  // namespace game
