#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// On the gameplay instruction panel: closing it shows the driving controls
// (also during the start flight) and records that it was seen.
class GamePlayTutorial : public sl::Component {
 public:
  static inline sl::Ref<GamePlayTutorial> instance;
  // While the panel covers the screen the car takes no input and the pause
  // button under it is out of reach, whatever the keyboard says.
  static bool showing();

  void awake() override;
  void onDestroy() override;
  void TutoiralOff();
};

}  // namespace game
