#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace game {

// Keeps a HUD element above the ad banners at the bottom of the screen: it
// rises smoothly while a banner there would cover it and settles back to its
// own place when the banner goes.
class ClearOfBanners : public sl::Component {
 public:
  float margin = 8.0f;       // canvas units between the element and a banner
  float riseSeconds = 0.2f;  // to cover most of the way

  void start() override;
  void update() override;

 private:
  glm::vec3 home_{0.0f};
  float lift_ = 0.0f;
};

}  // namespace game
