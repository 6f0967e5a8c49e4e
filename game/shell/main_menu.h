#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The garage's front layer: after a start from the splash it holds the
// garage behind a tap-to-continue button until the daily reward has had its
// chance; after a return it goes straight to the main screen. It also runs
// what follows a daily-reward claim.
class MainMenu : public sl::Component {
 public:
  sl::Ref<sl::Object> ClaimReward;
  sl::Ref<sl::Object> DoubleDialoge;
  sl::Ref<sl::Object> TapButton;
  sl::Ref<sl::Object> TapScreen;

  // Stands in for the ironSource adapter's rewarded video when set (tests);
  // returns whether a video was shown.
  static inline std::function<bool()> showIronSourceRewarded;

  void start() override;
  sl::Seq waitForReward();
  void TapToContinue();
  void ClaimComplete();
  sl::Seq StartLoading();
  void DoubleReward();
  void Iron();
};

}  // namespace game
