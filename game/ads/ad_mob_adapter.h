#pragma once

#include "engine/core/component.h"
#include "engine/platform/ad_sdk.h"
#include "game/ads/sdk_callbacks.h"

namespace game {

// The AdMob adapter: one interstitial, one rewarded video and one banner,
// each kept loading; its rewarded event pays through the payout.
class AdMobAdapter : public sl::Component {
 public:
  static inline sl::Ref<AdMobAdapter> instance;

  sl::AdMobSdk::Request request_reward, request_Inter, request_Banner;

  void start() override;

  bool _ShowInterstitial();
  bool _ShowRewardBasedVideo();
  void RequestInterstitial();
  void RequestRewardBasedVideo();

  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  void ShowBanner_Top();
  void ShowBanner_Bottom();
  void ShowBanner_TopLeft();
  void ShowBanner_TopRight();
  void ShowBanner_BottomLeft();
  void ShowBanner_BottomRight();
  void ShowBanner_Center();

 private:
  sl::AdMobSdk& sdk() const;
  void moveBanner(sl::BannerPosition p);
  RewardGate reward_;
};

}  // namespace game
