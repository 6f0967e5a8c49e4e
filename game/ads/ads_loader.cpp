#include "game/ads/ads_loader.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {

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
}

void AdsLoader::lateUpdate() { TotalGamePlayTime += clock().deltaTime(); }

void AdsLoader::send(const std::string& message) {
  if (Analyticals) Analyticals->LogEvent(message);
}

void AdsLoader::note(std::string call) {
  // Bounded: a long session must not grow this without end.
  if (calls_.size() >= 1024) calls_.erase(calls_.begin(), calls_.begin() + 512);
  calls_.push_back(std::move(call));
}

void AdsLoader::PauseMenuAds() { note("PauseMenuAds"); }
void AdsLoader::Pause_HomeAds() { note("Pause_HomeAds"); }
void AdsLoader::Pause_RestartAds() { note("Pause_RestartAds"); }
void AdsLoader::GameOver_HomeAds() { note("GameOver_HomeAds"); }
void AdsLoader::GameOver_RestartAds() { note("GameOver_RestartAds"); }
void AdsLoader::GameOver_NextAds() { note("GameOver_NextAds"); }
void AdsLoader::MainMenu_Ads() { note("MainMenu_Ads"); }
void AdsLoader::ShowAdmob_Onnly() { note("ShowAdmob_Onnly"); }
void AdsLoader::FreeCash() { note("FreeCash"); }
void AdsLoader::HideBanner() { note("HideBanner"); }
void AdsLoader::ShowBanner() { note("ShowBanner"); }
void AdsLoader::ShowBanner_Smart() { note("ShowBanner_Smart"); }
void AdsLoader::ShowAdreel_VideoAd() { note("ShowAdreel_VideoAd"); }
void AdsLoader::MissionOrLevelStartedEventLog(int MissionNumber) {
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

void AdIds::awake() {
  if (_instance && _instance.get() != this) {
    engine().destroy(object());
    return;
  }
  _instance = this;
}

void createAdServices(sl::Engine& engine) {
  if (AdsLoader::instance) return;  // one set of services for the whole run
  engine.beginBuild();
  sl::Object& root = engine.create("AdsLoader");
  root.setPersistent(true);
  AdsLoader& ads = root.add<AdsLoader>();
  ads.Analyticals = &root.add<UAnalytical>();
  AdIds& ids = root.add<AdIds>();
  if (auto j = sl::Assets::loadJson("ads.json")) {
    sl::JsonReader r(*j, "ads.json");
    ids.AdmobAppId = r.string("AdmobAppId");
    ids.AdmobBannerId = r.string("AdmobBannerId");
    ids.AdmobInterstitialId = r.string("AdmobInterstitialId");
    ids.AdmobRewardedVideoId = r.string("AdmobRewardedVideoId");
    ids.AdreelAdId = r.string("AdreelAdId");
    ids.IronSourceAdId = r.string("IronSourceAdId");
    if (!r.ok()) sl::log::error(r.error());
  }
  engine.endBuild();
}

}  // namespace game
