/*
 * Declares the ironSource component, whose underscored show methods return whether an ad was
 * shown.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/platform/ad_sdk.h"
#include "game/ads/sdk_callbacks.h"

namespace game {

// The ironSource adapter.
class FilesAdsManager : public sl::Component {
 public:
  static inline sl::Ref<FilesAdsManager> instance;

  void awake() override;
  void start() override;

  bool _showInterstitialAd();
  bool _showRewardedVideoAd();
  void showInterstitialAd();
  void showRewardedVideoAd();
  void OnApplicationPause(bool isPaused);

 private:
  sl::IronSourceSdk& sdk() const;
  // Opened before a rewarded video starts and asked before a reward is paid.
  RewardGate reward_;
};

}  // namespace game
