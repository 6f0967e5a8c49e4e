#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/ads/u_analytical.h"

namespace game {

// The ad service every screen calls. Each operation returns at once and
// changes nothing of its caller's state; what it shows is decided by the ad
// policy, which plugs in behind this surface.
class AdsLoader : public sl::Component {
 public:
  static inline sl::Ref<AdsLoader> instance;

  sl::Ref<UAnalytical> Analyticals;
  int InterstitialCounter = 0;
  int FilteredRewardedAdCounter = 0;
  int RewardedOnlyCounter = 0;
  float TotalGamePlayTime = 0.0f;

  void awake() override;
  void start() override;
  void lateUpdate() override;

  void PauseMenuAds();
  void Pause_HomeAds();
  void Pause_RestartAds();
  void GameOver_HomeAds();
  void GameOver_RestartAds();
  void GameOver_NextAds();
  void MainMenu_Ads();
  void ShowAdmob_Onnly();
  void FreeCash();
  void HideBanner();
  void ShowBanner();
  void ShowBanner_Smart();
  void ShowAdreel_VideoAd();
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

  // Every call in order, with its arguments; lets tests see what a screen
  // asked for without a network behind it.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

 private:
  void note(std::string call);
  void send(const std::string& message);
  std::vector<std::string> calls_;
};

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

// Creates the persistent ad service object at boot, before any scene.
void createAdServices(sl::Engine& engine);

}  // namespace game
