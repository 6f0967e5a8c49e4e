#pragma once

#include "engine/core/component.h"

namespace game {

// On the gameplay instruction panel: closing it shows the driving controls
// (also during the start flight) and records that it was seen.
class GamePlayTutorial : public sl::Component {
 public:
  void TutoiralOff();
};

}  // namespace game
