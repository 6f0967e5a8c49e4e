#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/platform/ad_sdk.h"
#include "game/ads/sdk_callbacks.h"

namespace game {

// The AppLovin adapter. Everything AppLovin reports arrives as one text
// message at onAppLovinEventReceived; a reward message pays.
class ApplovinController : public sl::Component {
 public:
  static inline sl::Ref<ApplovinController> instance;

  std::string SdkKey;  // a build setting

  void start() override;

  bool _ShowInterstitial();
  bool _ShowRewardedInterstitial();
  void onAppLovinEventReceived(const std::string& ev);
  void Log(const std::string& message);

 private:
  sl::AppLovinSdk& sdk() const;
  RewardGate reward_;
};

}  // namespace game
