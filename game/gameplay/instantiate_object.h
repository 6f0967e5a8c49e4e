#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// A breakable obstacle: the player's vehicle driving into it fast enough
// bursts it into a debris template spawned at the vehicle's TempPosBox.
class InstantiateObject : public sl::Component {
 public:
  static constexpr float kBreakKmh = 7.0f;

  std::string debris;  // the debris template's name

  void onTriggerEnter(sl::Object& other) override;
};

}  // namespace game
