#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/ads/ad_ids.h"
#include "game/ads/u_analytical.h"

namespace game {

class LeaderBoard;
class FullscreenCrossPromotionHandler;
class VideoCrossPromotionHandler;

// The ad service every screen calls, and the policy behind it: which
// network is asked at each placement, in a rotation the remote "AdsAmount"
// selects. Each operation returns at once and changes nothing of its
// caller's state; a rewarded ad pays later through the payout.
class AdsLoader : public sl::Component {
 public:
  enum class Network { AdMob, AppLovin, IronSource, Adreel };

  static inline sl::Ref<AdsLoader> instance;

  sl::Ref<UAnalytical> Analyticals;
  sl::Ref<LeaderBoard> leaderBoard;
  bool EnableVideoCrossPromotion = true;
  bool EnableFullscreenCrossPromotion = true;
  sl::Ref<VideoCrossPromotionHandler> videoCrossPromotionHandler;
  sl::Ref<FullscreenCrossPromotionHandler> fullscreenCrossPromotion;
  int InterstitialCounter = 0;
  int FilteredRewardedAdCounter = 0;
  int RewardedOnlyCounter = 0;
  float TotalGamePlayTime = 0.0f;

  void awake() override;
  void start() override;
  void lateUpdate() override;

  // Placements.
  void MainMenu_Ads();
  void PauseMenuAds();
  void Pause_RestartAds();
  void Pause_HomeAds();
  void GameOver_HomeAds();
  void GameOver_NextAds();
  void GameOver_RestartAds();
  void FreeCash();
  void ShowAdmob_Onnly();

  // The selections behind them.
  void FilteredInterstitialAds();
  void FilteredRewardedAd();
  void RewardedAdOnly();

  // Single networks.
  void ShowAdreel_VideoAd();
  void ShowAdreel_RewardedVideo();
  void ShowAdmob_Rewarded();
  void ShowApplovinInterstitialAd();
  void ShowApplovinRewarded();
  void ShowIronSourceInterstitial();
  void ShowIronSourceRewarded();
  void ShowApplovinBannerAd();

  // The AdMob banner.
  void ShowBanner_Top();
  void ShowBanner_TopLeft();
  void ShowBanner_TopRight();
  void ShowBanner_Bottom();
  void ShowBanner_BottomLeft();
  void ShowBanner_BottomRight();
  void ShowBanner_Center();
  void ShowBanner_Smart();
  void ShowBanner();
  void HideBanner();
  void DestroyBanners();

  // Analytics.
  void MissionOrLevelStartedEventLog(int MissionNumber);
  void PauseEventLog();
  void BackToMenuFromPauseEventLog();
  void NextFromMissionResultEventLog();
  void MissionResultEventLog(int LevelScore, int IsMissionSuccessful);
  void OpenGarageEventLog();
  void GameQuitLogEvent();
  void OpenShopEventLog();
  void ItemPurchaseEventLog(const std::string& ItemName, int ItemPrice);
  void BackToMenuFromMissionResultEventLog();

  // The game service.
  void ShowLeaderboardUI();
  void PostScoreToLeaderboard(const std::string& LeaderboardID, int Score);
  void ShowAchievementsUI();
  void PostAchievementIncrement(const std::string& AchievementID, int IncrementValue);
  void PostAchievementProgress(const std::string& AchievementID, float ProgressValue);

  // Cross-promotion.
  bool FindFullscreenCrosspromo();
  bool FindVideoCrossPromoObject();
  void ShowFullScreenCrosspromotional();
  void ShowVideoCrosspromotion();

  // Every call in order, with its arguments; lets tests see what a screen
  // asked for.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  // The remote ad amount, read afresh.
  int adsAmount() const;

 private:
  bool onPhone() const;
  bool bannersOn() const;
  bool showInterstitialOf(Network n);
  bool showRewardedOf(Network n);
  // Tries the networks in order; false when none showed an ad.
  template <class Show>
  bool tryNetworks(const std::vector<Network>& order, Show show);
  template <class Fn>
  void guarded(const char* what, Fn fn);
  void note(std::string call);
  void send(const std::string& message);
  std::vector<std::string> calls_;
};

// Creates the persistent ad services (policy, adapters, payout, game
// service) at boot, before any scene.
void createAdServices(sl::Engine& engine);

}  // namespace game
