#pragma once

#include "engine/core/component.h"
#include "engine/tween/tweens.h"

namespace game {

// The frontier level's pulse: a quick, small breathing of the button's
// scale while enabled, on real time.
class BubbleFast : public sl::Component {
 public:
  void onEnable() override;
  void onDisable() override;

 private:
  void shrink();
  void grow();
  sl::TweenId current_;
};

}  // namespace game
