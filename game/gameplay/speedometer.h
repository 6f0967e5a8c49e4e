#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/label.h"

namespace game {

// The driving screen's speed read-out: the level manager's vehicle's speed
// in whole km/h, written into `value` only when the number changes.
class Speedometer : public sl::Component {
 public:
  sl::Ref<sl::Label> value;

  void update() override;

 private:
  int shown_ = -1;
};

}  // namespace game
