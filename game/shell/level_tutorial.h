#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The level list's first-time hints: a hand over a level button, then one
// over play. Each goes away for good once its button has been pressed.
class LevelTutorial : public sl::Component {
 public:
  sl::Ref<sl::Object> LevelbtnHand;
  sl::Ref<sl::Object> PlaybtnHand;

  void start() override;
  void LevelBtnClick();
  void PlayBtnClick();
};

}  // namespace game
