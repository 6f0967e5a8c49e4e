#pragma once

#include "engine/core/component.h"

namespace game {

// Completion bookkeeping, one per "GamePlay" scene. The "RateShown" guard
// makes sure a level's completion is booked once, however many buttons of
// the rate-us dialog lead here.
class UnlockMechanizm : public sl::Component {
 public:
  static inline sl::Ref<UnlockMechanizm> instance;

  void awake() override;
  void start() override;

  void CheckLevelComplete();
  // A failed level books nothing.
  void CheckLevelFailed();
};

}  // namespace game
