#pragma once

#include "engine/core/component.h"
#include "engine/tween/tweens.h"

namespace game {

// Makes its object pulse while enabled: down to 0.9 of its scale and back up,
// over and over, on real time so a pause doesn't freeze it half-way.
class bubbleEffect : public sl::Component {
 public:
  void onEnable() override;
  void onDisable() override;

 private:
  void shrink();
  void grow();
  sl::TweenId current_;
};

}  // namespace game
