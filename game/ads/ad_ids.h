#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// The ad-unit identifiers, set from the scene settings.
class AdIds : public sl::Component {
 public:
  static inline sl::Ref<AdIds> _instance;

  std::string AdmobAppId;
  std::string AdmobBannerId;
  std::string AdmobInterstitialId;
  std::string AdmobRewardedVideoId;
  std::string AdreelAdId;
  std::string IronSourceAdId;

  void awake() override;
};

}  // namespace game
