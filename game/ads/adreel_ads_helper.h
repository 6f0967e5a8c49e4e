#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/platform/ad_sdk.h"

namespace game {

// The Adreel adapter. Its show operations are class-wide; zone "video" is a
// plain video, zone "rewardedVideo" pays through the payout.
class AdreelAdsHelper : public sl::Component {
 public:
  using ShowResult = sl::AdreelSdk::ShowResult;

  bool enableTestMode = true;

  // The last show's optional actions; the policy leaves them empty.
  static inline std::function<void()> onFinished, onSkipped, onFailed, onContinue;

  void start() override;

  static bool _ShowAd(const std::string& zoneID);
  static void HandleShowResult(ShowResult result);
  // Whether the last ad shown was of zone "video".
  static bool lastWasVideo() { return video_; }

 private:
  static inline bool video_ = false;
};

}  // namespace game
