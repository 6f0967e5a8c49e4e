#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The first screen: display settings, the first-time cash bonus, and after
// a short pause the garage.
class Splash : public sl::Component {
 public:
  static constexpr int kFirstTimeBonus = 2000;

  sl::Ref<sl::Object> ClaimReward;
  sl::Ref<sl::Object> Loading;
  sl::Ref<sl::Object> Particles;
  sl::Ref<sl::Object> CongoBar;

  void awake() override;
  sl::Seq StartLoading();
  void Claim();
  sl::Seq waitForLoad();
};

}  // namespace game
