#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/gameplay/levels_info.h"

namespace sl {
class AudioSource;
class Image;
class Label;
class TouchControls;
}  // namespace sl

namespace game {

class CarPhysics;

// The controller of the "GamePlay" scene: one load of the scene is one
// attempt at the stored level with the stored vehicle.
class GameManager : public sl::Component {
 public:
  static inline sl::Ref<GameManager> instance;
  static constexpr int kLastLevel = 30;

  std::vector<LevelsInfo> Levels;
  sl::Ref<sl::Label> timeText;
  int64_t remainTime = 0;  // milliseconds
  sl::Ref<sl::Label> coinsText;
  int CoinsCollected = 0;
  float mytime = 0.0f;
  float totalTime = 0.0f;
  int earning = 0;
  bool gameOver = false;
  bool isTime = false;
  int LevelNo = 0;
  bool IsComplete = false;
  sl::Ref<sl::Object> SpawnPos;
  sl::Ref<sl::Object> timeWarning;
  bool isPause = false;
  bool isExit = false;
  sl::Ref<sl::Object> PauseDialoge;
  sl::Ref<sl::Object> ExitDialoge;
  sl::Ref<sl::Object> loading;
  sl::Ref<sl::Object> AllControls;
  std::vector<std::string> VehicleTemplates;
  sl::Ref<sl::Object> ActiveVehicle;
  sl::Ref<sl::Object> MainCam;
  sl::Ref<sl::Object> EndingCam;
  sl::Ref<sl::Object> StartCam;
  sl::Ref<sl::Object> CoinSprite;
  sl::Ref<sl::Object> CoinCollectPoint;
  sl::Ref<sl::Object> NosBtn;
  sl::Ref<sl::Object> CoinParticle;
  sl::Ref<sl::Object> NosParticle;
  bool IsGasCut = false;
  sl::Ref<sl::Label> AnimTextEnd;
  sl::Ref<sl::Object> AnimationEndObject;
  sl::Ref<sl::Label> TotalEarnText;
  sl::Ref<sl::Object> RateUsPanel;
  sl::Ref<sl::Label> LevelNoText;
  sl::Ref<sl::Object> WatchVideoDialoge;
  sl::Ref<sl::Object> LevelComplete;
  sl::Ref<sl::Object> LevelFailed;
  sl::Ref<sl::Object> EndObject;
  sl::Ref<sl::Object> EndCam;
  sl::Ref<sl::Label> TimeText_GamOver;
  sl::Ref<sl::Label> CoinsText_GameOver;
  sl::Ref<sl::Label> CoinsText_GameOverFail;
  sl::Ref<sl::Label> ScoreText_GameOver;
  float EndTime_GameOver = 0.0f;
  int64_t TotalGameTime = 0;  // milliseconds
  bool IsOver = false;
  float currentDisplayScore = 0.0f;
  int speed = 15;
  float TotalStartEarn = 0.0f;
  int CoinsCalculate = 0;
  int TotalEarnCalculate = 0;
  sl::Ref<sl::Object> TimeAdded;
  sl::Ref<sl::Object> FadeScreen;
  bool isCheckPoint = false;
  bool isGameStart = false;
  int camIndex = 0;
  sl::Ref<sl::AudioSource> CoinClick;
  sl::Ref<sl::AudioSource> BoxBrake;
  sl::Ref<sl::AudioSource> NosClick;
  sl::Ref<sl::AudioSource> NosBooster;
  bool Istimewarn = false;
  sl::Ref<sl::AudioSource> ClickSound;
  sl::Ref<sl::AudioSource> GameMusic;
  sl::Ref<sl::Object> TutorialObj;
  int tempearnspeed = 0;
  float EndEarnLast = 0.0f;
  float EndEarnNew = 0.0f;
  float counterCoin = 0.0f;
  float TimeReward = 0.0f;
  float currentDisplayTime = 0.0f;
  sl::Ref<sl::Object> coinEffect;
  sl::Ref<sl::TouchControls> GasButton;

  void awake() override;
  void start() override;
  void update() override;

  void gameCalculation();
  void SwitchCam();
  void TimeStart();
  void LevelTimeCalcultaion();
  void pauseFunction();
  // The level-complete or level-failed panel is up.
  bool resultShowing() const;
  void ResumeFun();
  void MenuFun();
  void MenuFunGameOver();
  void LevelFunc();
  void RestartFun();
  void RestartFunGameOver();
  void NextBtnFun();
  void ExitYes();
  void ExitNo();
  void BrakeDown();
  void BrakeUp();
  void NosDown();
  void NosUp();
  void ResetCar();
  void FreeCashAd();
  void WatchVideoFunc();
  void WatchVideoFuncShow();
  sl::Seq waitfortrate();
  void CloseRate();
  void RateUsDialoge();

  // The level being played (1..30) and the vehicle driven: the stored
  // choice, brought into range and written back at the level's start. Every
  // part of the attempt (result, unlock, ghost files, analytics) asks here
  // rather than the store.
  int playedLevel() const { return LevelNo + 1; }
  int playedVehicle() const { return playedVehicle_; }
  // The current manager's level; the stored "Level" when no level runs (a
  // lone vehicle on a test bench).
  static int levelBeingPlayed();

  // The behaviour component of this attempt's vehicle; null before the
  // spawn or without a vehicle.
  CarPhysics* activeCar() const;
  // The nitro gauge: the fill of NosBtn's first child image, the only copy
  // of the amount; null without one.
  sl::Image* nosGaugeImage() const;

  const LevelsInfo* currentLevel() const;
  LevelsInfo* currentLevelMutable();
  // The result panels' bookkeeping after a fail: the store's side at once,
  // the coin count-up a second later.
  void levelFailedBookkeeping();
  void failedCountUp();

  // --- Level result and earnings (game_manager_result.cpp) ---
  // The star display calls CalculateEarning after its last star; it pays the
  // level total and starts the chain of count-ups.
  void CalculateEarning();
  void CalculateEarningMechanism();
  sl::Seq CountUpToTarget();
  sl::Seq CountUpToTime();
  sl::Seq WaitForFinalCounter();
  sl::Seq WaitForEndCounter();
  sl::Seq CountUpToTargetFail();
  void ClosePanel();
  void FaileCounter();
  // CloseRate's hand-over to the completion bookkeeping.
  void completionBookkeeping();
  // --- end of level result ---

 private:
  int playedVehicle_ = 0;

  void checkBackKey();
  void desktopKeys();
  void pauseKey();
  bool controlsBeforePause_ = false;
  void leave(const char* scene, bool restoreVolume = true);
  void setTimeLabelWarning(bool warn);
  float nosGauge() const;
  void setNosGauge(float v);
};

}  // namespace game
