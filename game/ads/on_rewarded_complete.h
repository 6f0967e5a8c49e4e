#pragma once

#include "engine/core/component.h"

namespace game {

// The one payout of a completed rewarded ad. What it pays is decided by the
// stored flags that the offer set before asking for the ad.
class OnRewardedComplete : public sl::Component {
 public:
  static inline sl::Ref<OnRewardedComplete> instance;

  void awake() override;
  void GiveReward();
};

}  // namespace game
