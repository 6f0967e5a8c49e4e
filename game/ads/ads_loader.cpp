/*
 * Chooses which ad network to ask at each placement, and also sends analytics events, forwards
 * leaderboard calls and opens cross-promotions. A placement goes through guarded, which records it
 * and drops it off phones, to a selection that takes one row from a rotation table, moves that
 * table's counter on and asks the networks in the row until one reports an ad. createAdServices
 * builds the policy, its adapters and the payout together. No reward is paid here: the AppLovin
 * and ironSource adapters call OnRewardedComplete later, which checks the request that FreeCash
 * stored.
 */
#include "game/ads/ads_loader.h"

#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/store/store_system.h"
#include "game/ads/ad_mob_adapter.h"
#include "game/ads/adreel_ads_helper.h"
#include "game/ads/applovin_controller.h"
#include "game/ads/files_ads_manager.h"
#include "game/ads/on_rewarded_complete.h"
#include "game/progress/pref_keys.h"
#include "game/promo/fullscreen_cross_promotion_handler.h"
#include "game/promo/video_cross_promotion_handler.h"
#include "game/services/leader_board.h"

namespace game {
namespace {

using Net = AdsLoader::Network;

// One rotation: for each counter value, the networks in the order tried.
struct Rotation {
  std::vector<std::vector<Net>> orders;
  int outsideNext;  // the counter after a call whose counter is outside the table
};

// All three tables are built on the first call and kept for the run, so the returned reference
// stays valid. Amounts other than 2 and 3 get the table of four; the caller passes only 2 to 4.
// Each network leads one row of a table, which shares out the first turn evenly.
const Rotation& interstitialRotation(int amount) {
  static const Rotation two{{{Net::AdMob, Net::AppLovin}, {Net::AppLovin, Net::AdMob}}, 0};
  static const Rotation three{{{Net::AdMob, Net::AppLovin, Net::IronSource},
                               {Net::AppLovin, Net::IronSource, Net::AdMob},
                               {Net::IronSource, Net::AdMob, Net::AppLovin}},
                              0};
  // Adreel is the last resort in the first three rows and leads only the fourth: counter 3 gives
  // Adreel, ironSource, AdMob, AppLovin.
  static const Rotation four{{{Net::AdMob, Net::AppLovin, Net::IronSource, Net::Adreel},
                              {Net::AppLovin, Net::IronSource, Net::AdMob, Net::Adreel},
                              {Net::IronSource, Net::AdMob, Net::AppLovin, Net::Adreel},
                              {Net::Adreel, Net::IronSource, Net::AdMob, Net::AppLovin}},
                             0};
  return amount == 2 ? two : amount == 3 ? three : four;
}

const Rotation& rewardedRotation(int amount) {
  // With two networks a stray counter goes to 1, not 0, as it always has.
  static const Rotation two{{{Net::AdMob, Net::AppLovin}, {Net::AppLovin, Net::AdMob}}, 1};
  static const Rotation three{{{Net::AdMob, Net::AppLovin, Net::IronSource},
                               {Net::AppLovin, Net::IronSource, Net::AdMob},
                               {Net::IronSource, Net::AdMob, Net::AppLovin}},
                              0};
  // The first three rows each start one network further on and wrap round, so Adreel moves from
  // fourth place to third, then second. The last row is not the next such shift: AppLovin comes
  // before AdMob there.
  static const Rotation four{{{Net::AdMob, Net::AppLovin, Net::IronSource, Net::Adreel},
                              {Net::AppLovin, Net::IronSource, Net::Adreel, Net::AdMob},
                              {Net::IronSource, Net::Adreel, Net::AdMob, Net::AppLovin},
                              {Net::Adreel, Net::AppLovin, Net::AdMob, Net::IronSource}},
                             0};
  return amount == 2 ? two : amount == 3 ? three : four;
}

// Takes no amount: RewardedAdOnly rotates through all four networks whatever "AdsAmount" says,
// even 0.
const Rotation& rewardedOnlyRotation() {
  static const Rotation r{{{Net::AdMob, Net::AppLovin, Net::IronSource, Net::Adreel},
                           {Net::AppLovin, Net::IronSource, Net::AdMob, Net::Adreel},
                           {Net::IronSource, Net::AdMob, Net::AppLovin, Net::Adreel},
                           {Net::Adreel, Net::IronSource, Net::AppLovin, Net::AdMob}},
                          0};
  return r;
}

// The networks to try for counter c, moving c on. Empty when c is outside
// the rotation (a changed "AdsAmount" left it there).
std::vector<Net> advance(const Rotation& r, int& c) {
  // A counter of 3, left by four networks, is outside the table of two. That call shows nothing
  // and only moves the counter to 0, or to 1 for rewarded ads; the next call finds a row again.
  if (c < 0 || c >= static_cast<int>(r.orders.size())) {
    c = r.outsideNext;
    return {};
  }
  // With three rows, counter 2 returns ironSource, AdMob, AppLovin and becomes (2 + 1) % 3 = 0.
  // The counter moves whether or not an ad is then shown, so a turn without an ad is not repeated.
  std::vector<Net> order = r.orders[static_cast<size_t>(c)];
  c = (c + 1) % static_cast<int>(r.orders.size());
  return order;
}

}  // namespace

// A second AdsLoader destroys its own object and leaves instance alone, so the first one's
// counters and play time go on. Without the return, the copy would register itself.
void AdsLoader::awake() {
  object().setPersistent(true);
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void AdsLoader::start() {
  InterstitialCounter = 0;
  FilteredRewardedAdCounter = 0;
  RewardedOnlyCounter = 0;
  engine().platform().setScreenSleepAllowed(false);
  FindFullscreenCrosspromo();
  FindVideoCrossPromoObject();
}

// Sums the frame times for the analytics texts; start resets the rotation counters but not this
// total.
void AdsLoader::lateUpdate() { TotalGamePlayTime += clock().deltaTime(); }

// Without a remote value this is 0, which turns off the filtered selections and the showing of
// AdMob banners.
int AdsLoader::adsAmount() const { return engine().platform().remoteConfig().getInt("AdsAmount", 0); }

bool AdsLoader::onPhone() const { return engine().platform().isPhone(); }

bool AdsLoader::bannersOn() const {
  const int a = adsAmount();
  return a >= 1 && a <= 4;
}

void AdsLoader::send(const std::string& message) {
  if (Analyticals) Analyticals->LogEvent(message);
}

// At 1024 entries the oldest 512 go before the new one is added, leaving 513, so after a long
// session calls() holds only the latest calls.
void AdsLoader::note(std::string call) {
  // Bounded: a long session must not grow this without end.
  if (calls_.size() >= 1024) calls_.erase(calls_.begin(), calls_.begin() + 512);
  calls_.push_back(std::move(call));
}

template <class Fn>
void AdsLoader::guarded(const char* what, Fn fn) {
  // Recording comes before the phone test, so calls() lists a request even on a device where fn
  // does not run. An exception derived from std::exception is logged and ends here, so a failing
  // SDK does not break the screen that asked.
  note(what);
  if (!onPhone()) return;
  try {
    fn();
  } catch (const std::exception& e) {
    sl::log::error(e.what());
  }
}

bool AdsLoader::showInterstitialOf(Network n) {
  // A network whose adapter is missing counts as having no ad, so the caller goes on to the next;
  // the && keeps a null instance from being used. Adreel's call is static and needs no such test.
  switch (n) {
    case Network::AdMob: return AdMobAdapter::instance && AdMobAdapter::instance->_ShowInterstitial();
    case Network::AppLovin: return ApplovinController::instance && ApplovinController::instance->_ShowInterstitial();
    case Network::IronSource: return FilesAdsManager::instance && FilesAdsManager::instance->_showInterstitialAd();
    case Network::Adreel: return AdreelAdsHelper::_ShowAd("video");
  }
  return false;
}

// True ends the search but does not mean that a reward was earned; that is decided later, outside
// this call.
bool AdsLoader::showRewardedOf(Network n) {
  switch (n) {
    case Network::AdMob: return AdMobAdapter::instance && AdMobAdapter::instance->_ShowRewardBasedVideo();
    case Network::AppLovin:
      return ApplovinController::instance && ApplovinController::instance->_ShowRewardedInterstitial();
    case Network::IronSource: return FilesAdsManager::instance && FilesAdsManager::instance->_showRewardedVideoAd();
    case Network::Adreel: return AdreelAdsHelper::_ShowAd("rewardedVideo");
  }
  return false;
}

template <class Show>
bool AdsLoader::tryNetworks(const std::vector<Network>& order, Show show) {
  // Stops at the first success, so later networks are not asked and two ads cannot be started by
  // one call. An empty order gives false.
  for (Network n : order) {
    if ((this->*show)(n)) return true;
  }
  return false;
}

// --- selections -----------------------------------------------------------

void AdsLoader::FilteredInterstitialAds() {
  // Off phones and outside amounts 1 to 4 this returns before the counter is touched, so the
  // rotation keeps its place.
  if (!onPhone()) return;
  const int a = adsAmount();
  if (a < 1 || a > 4) return;
  // Saved now because advance moves the counter: in the third slot the row is 2, but the counter
  // is already 3 when the loop runs.
  const int row = InterstitialCounter;
  std::vector<Network> order;
  // One network needs no rotation, so the counter stays put and is used again if the amount rises.
  if (a == 1) {
    order = {Network::AdMob};
  } else {
    order = advance(interstitialRotation(a), InterstitialCounter);
    if (order.empty()) return;
  }
  bool shown = false;
  // This loop replaces tryNetworks because the kind of ad depends on the row as well as the
  // network. With amount 4 and row 2, ironSource is asked first for a rewarded video, then AdMob,
  // AppLovin and Adreel for interstitials.
  for (Network n : order) {
    // The third slot of four networks asks ironSource for its rewarded video.
    const bool ironRewarded = a == 4 && row == 2 && n == Network::IronSource;
    if (ironRewarded ? showRewardedOf(n) : showInterstitialOf(n)) {
      shown = true;
      break;
    }
  }
  if (!shown) sl::log::info("No Ads Available");
}

void AdsLoader::FilteredRewardedAd() {
  if (!onPhone()) return;
  const int a = adsAmount();
  if (a < 1 || a > 4) return;
  std::vector<Network> order =
      a == 1 ? std::vector<Network>{Network::AdMob} : advance(rewardedRotation(a), FilteredRewardedAdCounter);
  // The counter was outside the table and has been reset, so this call ends with neither an ad nor
  // a log line.
  if (order.empty()) return;
  if (!tryNetworks(order, &AdsLoader::showRewardedOf)) sl::log::info("No Ads Available");
}

void AdsLoader::RewardedAdOnly() {
  if (!onPhone()) return;
  std::vector<Network> order = advance(rewardedOnlyRotation(), RewardedOnlyCounter);
  if (order.empty()) return;
  // The player is told when all four networks fail, whereas FilteredRewardedAd only logs it.
  if (!tryNetworks(order, &AdsLoader::showRewardedOf)) engine().platform().showToast("Video Ads not available.");
}

// --- placements -----------------------------------------------------------

void AdsLoader::MainMenu_Ads() { guarded("MainMenu_Ads", [this] { FilteredInterstitialAds(); }); }
void AdsLoader::PauseMenuAds() { guarded("PauseMenuAds", [this] { FilteredInterstitialAds(); }); }
// Of the seven placements in this group, only the two restarts use the rewarded selection. None
// passes a result back, so a screen cannot tell whether an ad opened.
void AdsLoader::Pause_RestartAds() { guarded("Pause_RestartAds", [this] { FilteredRewardedAd(); }); }
void AdsLoader::Pause_HomeAds() { guarded("Pause_HomeAds", [this] { FilteredInterstitialAds(); }); }
void AdsLoader::GameOver_HomeAds() { guarded("GameOver_HomeAds", [this] { FilteredInterstitialAds(); }); }
void AdsLoader::GameOver_NextAds() { guarded("GameOver_NextAds", [this] { FilteredInterstitialAds(); }); }
void AdsLoader::GameOver_RestartAds() { guarded("GameOver_RestartAds", [this] { FilteredRewardedAd(); }); }

void AdsLoader::FreeCash() {
  guarded("FreeCash", [this] {
    // Both prefs are written before the ad starts, because GiveReward pays only while FreeCash is
    // 1 and then sets it back to 0. They sit inside the guard, so off phones no request is opened.
    sl::prefs().setString(keys::IsFreeCash, "Yes");
    sl::prefs().setInt(keys::FreeCash, 1);
    RewardedAdOnly();
  });
}

// Asks AdMob alone: the counters and "AdsAmount" play no part, and no other network steps in.
void AdsLoader::ShowAdmob_Onnly() {
  guarded("ShowAdmob_Onnly", [this] {
    if (!showInterstitialOf(Network::AdMob)) sl::log::info("Ad not available");
  });
}

// --- single networks ------------------------------------------------------

void AdsLoader::ShowAdreel_VideoAd() { guarded("ShowAdreel_VideoAd", [] { AdreelAdsHelper::_ShowAd("video"); }); }
void AdsLoader::ShowAdreel_RewardedVideo() {
  guarded("ShowAdreel_RewardedVideo", [] { AdreelAdsHelper::_ShowAd("rewardedVideo"); });
}
void AdsLoader::ShowAdmob_Rewarded() { guarded("ShowAdmob_Rewarded", [this] { showRewardedOf(Network::AdMob); }); }
void AdsLoader::ShowApplovinInterstitialAd() {
  guarded("ShowApplovinInterstitialAd", [this] { showInterstitialOf(Network::AppLovin); });
}
void AdsLoader::ShowApplovinRewarded() {
  guarded("ShowApplovinRewarded", [this] { showRewardedOf(Network::AppLovin); });
}
void AdsLoader::ShowIronSourceInterstitial() {
  guarded("ShowIronSourceInterstitial", [this] { showInterstitialOf(Network::IronSource); });
}
void AdsLoader::ShowIronSourceRewarded() {
  guarded("ShowIronSourceRewarded", [this] { showRewardedOf(Network::IronSource); });
}
// Goes straight to the SDK rather than through ApplovinController, and does not ask bannersOn, so
// "AdsAmount" does not hold this banner back.
void AdsLoader::ShowApplovinBannerAd() {
  guarded("ShowApplovinBannerAd",
          [this] { engine().platform().ads().applovin.showBanner(sl::BannerPosition::Bottom); });
}

// --- banners --------------------------------------------------------------

#define SL_BANNER_OP(Op)                                               \
  void AdsLoader::Op() {                                               \
    guarded(#Op, [this] {                                              \
      if (bannersOn() && AdMobAdapter::instance) AdMobAdapter::instance->Op(); \
    });                                                                \
  }
// Each line makes a method that records its own name and calls the adapter method of the same
// name, so a rename must be made in both classes.
SL_BANNER_OP(ShowBanner_Top)
SL_BANNER_OP(ShowBanner_TopLeft)
SL_BANNER_OP(ShowBanner_TopRight)
SL_BANNER_OP(ShowBanner_Bottom)
SL_BANNER_OP(ShowBanner_BottomLeft)
SL_BANNER_OP(ShowBanner_BottomRight)
SL_BANNER_OP(ShowBanner_Center)
SL_BANNER_OP(ShowBanner)
#undef SL_BANNER_OP

void AdsLoader::ShowBanner_Smart() {
  // Written out because the names differ: the adapter's plain ShowBanner is called, but the call
  // is recorded as ShowBanner_Smart.
  guarded("ShowBanner_Smart", [this] {
    if (bannersOn() && AdMobAdapter::instance) AdMobAdapter::instance->ShowBanner();
  });
}

void AdsLoader::HideBanner() {
  // Hiding needs no ad amount: a banner shown before the remote value
  // dropped to 0 must still go.
  guarded("HideBanner", [] {
    if (AdMobAdapter::instance) AdMobAdapter::instance->HideBanner();
  });
}

void AdsLoader::DestroyBanners() {
  // Not wrapped in guarded, so banners are destroyed off phones too, and an exception from the
  // adapter reaches the caller.
  note("DestroyBanners");
  if (AdMobAdapter::instance) AdMobAdapter::instance->DestroyBanner();
}

// --- analytics ------------------------------------------------------------

void AdsLoader::MissionOrLevelStartedEventLog(int MissionNumber) {
  // The event methods skip guarded, so they run off phones too. Each records its call first, even
  // when there is no analytics component to send to.
  note("MissionOrLevelStartedEventLog(" + std::to_string(MissionNumber) + ")");
  send("MissionStarted_GameTime" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::PauseEventLog() {
  note("PauseEventLog");
  send("GamePaused_AtGameTime:" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::BackToMenuFromPauseEventLog() {
  note("BackToMenuFromPauseEventLog");
  send("BackToMenuFromPause_GameTime:" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::NextFromMissionResultEventLog() {
  note("NextFromMissionResultEventLog");
  send("NextMissionFromGameOver_GameTime" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::MissionResultEventLog(int LevelScore, int IsMissionSuccessful) {
  note("MissionResultEventLog(" + std::to_string(LevelScore) + "," + std::to_string(IsMissionSuccessful) + ")");
  // Any status but 0 counts as success. A score of 250 with status 0 sends
  // "MissionComplete_Score:250Mission Status: Failed".
  send("MissionComplete_Score:" + std::to_string(LevelScore) + "Mission Status:" +
       (IsMissionSuccessful ? " Successfull" : " Failed"));
}
void AdsLoader::OpenGarageEventLog() {
  note("OpenGarageEventLog");
  send("GarageOpened_GamePlayTime:" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::GameQuitLogEvent() {
  note("GameQuitLogEvent");
  send("GameQuit_GameplayTime: " + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::OpenShopEventLog() {
  note("OpenShopEventLog");
  send("ShopOpened_GameTime:" + ConvertToTime(TotalGamePlayTime));
}
void AdsLoader::ItemPurchaseEventLog(const std::string& ItemName, int ItemPrice) {
  note("ItemPurchaseEventLog");
  send("ItemPurchased_Name:" + ItemName + "_ItemPrice:" + std::to_string(ItemPrice));
}
void AdsLoader::BackToMenuFromMissionResultEventLog() {
  note("BackToMenuFromMissionResultEventLog");
  send("BackToMenuFromMission_GameTime:" + ConvertToTime(TotalGamePlayTime));
}

// --- game service ---------------------------------------------------------

void AdsLoader::ShowLeaderboardUI() {
  if (leaderBoard) leaderBoard->OnShowLeaderBoardUI();
}
void AdsLoader::PostScoreToLeaderboard(const std::string& LeaderboardID, int Score) {
  if (leaderBoard) leaderBoard->OnAddScoreToLeaderBorad(LeaderboardID, Score);
}
void AdsLoader::ShowAchievementsUI() {
  if (leaderBoard) leaderBoard->OnShowAchievementsUI();
}
void AdsLoader::PostAchievementIncrement(const std::string& AchievementID, int IncrementValue) {
  if (leaderBoard) leaderBoard->AchivementIncrement(AchievementID, IncrementValue);
}
void AdsLoader::PostAchievementProgress(const std::string& AchievementID, float ProgressValue) {
  if (leaderBoard) leaderBoard->AchivementProgress(AchievementID, ProgressValue);
}

// --- cross-promotion ------------------------------------------------------

namespace {

// The first active, enabled component of type T in the loaded scenes.
template <class T>
T* findActive(const sl::Object& o) {
  // An inactive object ends the search of its whole subtree. A disabled component does not: the
  // children of its object are still searched. A parent is tested before its children, so the
  // first match in hierarchy order wins.
  if (!o.activeInHierarchy()) return nullptr;
  if (T* t = o.get<T>(); t && t->isActiveAndEnabled()) return t;
  for (size_t i = 0; i < o.childCount(); ++i) {
    if (T* t = findActive<T>(*o.child(i))) return t;
  }
  return nullptr;
}

template <class T>
T* findActive(const sl::Engine& e) {
  for (const auto& r : e.roots()) {
    if (T* t = findActive<T>(*r)) return t;
  }
  return nullptr;
}

}  // namespace

bool AdsLoader::FindFullscreenCrosspromo() {
  if (!EnableFullscreenCrossPromotion) return false;
  // The field is overwritten even when nothing is found, so a handler from an earlier scene is not
  // kept. With the feature switched off, the field stays as it was and no error is logged.
  fullscreenCrossPromotion = findActive<FullscreenCrossPromotionHandler>(engine());
  if (fullscreenCrossPromotion) return true;
  sl::log::error("The fullscreen cross-promotion object is missing from the scene");
  return false;
}

bool AdsLoader::FindVideoCrossPromoObject() {
  if (!EnableVideoCrossPromotion) return false;
  videoCrossPromotionHandler = findActive<VideoCrossPromotionHandler>(engine());
  if (videoCrossPromotionHandler) return true;
  sl::log::error("The video cross-promotion object is missing from the scene");
  return false;
}

// Both look again at every call, so the current scene's handler is used.
void AdsLoader::ShowFullScreenCrosspromotional() {
  if (FindFullscreenCrosspromo()) fullscreenCrossPromotion->OpenPromotion();
}

void AdsLoader::ShowVideoCrosspromotion() {
  if (FindVideoCrossPromoObject()) videoCrossPromotionHandler->PlayFullScreenPromoVideo();
}

// --- boot -----------------------------------------------------------------

void createAdServices(sl::Engine& engine) {
  if (AdsLoader::instance) return;  // one set of services for the whole run
  engine.beginBuild();
  sl::Object& root = engine.create("AdsLoader");
  root.setPersistent(true);
  AdsLoader& ads = root.add<AdsLoader>();
  ads.Analyticals = &root.add<UAnalytical>();
  AdIds& ids = engine.create("AdIds", &root).add<AdIds>();
  std::string sdkKey;
  bool adreelTestMode = true;
  // If the file cannot be loaded, the ids keep their defaults, Adreel stays in test mode and the
  // services are still created. A reader error is logged and building goes on as well.
  if (auto j = sl::Assets::loadJson("ads.json")) {
    sl::JsonReader r(*j, "ads.json");
    ids.AdmobAppId = r.string("AdmobAppId");
    ids.AdmobBannerId = r.string("AdmobBannerId");
    ids.AdmobInterstitialId = r.string("AdmobInterstitialId");
    ids.AdmobRewardedVideoId = r.string("AdmobRewardedVideoId");
    ids.AdreelAdId = r.string("AdreelAdId");
    ids.IronSourceAdId = r.string("IronSourceAdId");
    sdkKey = r.string("AppLovinSdkKey");
    adreelTestMode = r.boolean("AdreelTestMode");
    if (!r.ok()) sl::log::error(r.error());
  }
  engine.create("OnRewardedComplete", &root).add<OnRewardedComplete>();
  engine.create("AdMobAdapter", &root).add<AdMobAdapter>();
  engine.create("ApplovinController", &root).add<ApplovinController>().SdkKey = sdkKey;
  engine.create("FilesAdsManager", &root).add<FilesAdsManager>();
  engine.create("AdreelAdsHelper", &root).add<AdreelAdsHelper>().enableTestMode = adreelTestMode;
  ads.leaderBoard = &engine.create("LeaderBoard", &root).add<LeaderBoard>();
  engine.endBuild();
}

}  // namespace game
