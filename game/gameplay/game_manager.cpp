/*
 * Runs one attempt at a level, from reading the stored choice to asking for the next scene. awake
 * settles the level and vehicle and spawns the car, start sets the countdown and the view, and
 * update then handles input, clocks, handbrake and gauge each frame. Buttons and keys mostly set
 * flags such as isPause, IsGasCut and the car's IsNosRun, which later steps act on. A pause works
 * through the engine's time scale and global volume, so whatever ends it has to put them back.
 */
#include "game/gameplay/game_manager.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/touch_controls.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/bubble_effect.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/clock_text.h"
#include "game/gameplay/pause_settings.h"
#include "game/gameplay/rate_us.h"
#include "game/gameplay/unlock_mechanizm.h"
#include "game/garage/stored_paint.h"
#include "game/progress/pref_keys.h"
#include "game/shell/game_play_tutorial.h"
#include "game/shell/loading_manager.h"

namespace game {
namespace {

constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Time is slowed, not stopped: ten seconds of pause add 1 millisecond to EndTime_GameOver. The
// countdown does stand still, because gameCalculation tests isPause.
constexpr float kPauseScale = 0.0001f;
constexpr float kBackKeyScale = 0.001f;

AdsLoader* ads() { return AdsLoader::instance.get(); }

void setCameraOn(const sl::Ref<sl::Object>& o, bool on) {
  if (!o) return;
  if (auto* cam = o->get<sl::Camera>()) cam->setEnabled(on);
}

}  // namespace

int GameManager::levelBeingPlayed() {
  if (const GameManager* gm = instance.get()) return gm->playedLevel();
  return sl::prefs().getInt(keys::Level);
}

// Null when LevelNo is no index into Levels, as with an empty catalogue and LevelNo at its default
// 0, so callers must test the result.
const LevelsInfo* GameManager::currentLevel() const {
  if (LevelNo < 0 || LevelNo >= static_cast<int>(Levels.size())) return nullptr;
  return &Levels[static_cast<size_t>(LevelNo)];
}

LevelsInfo* GameManager::currentLevelMutable() {
  if (LevelNo < 0 || LevelNo >= static_cast<int>(Levels.size())) return nullptr;
  return &Levels[static_cast<size_t>(LevelNo)];
}

void GameManager::levelFailedBookkeeping() {
  if (UnlockMechanizm::instance) UnlockMechanizm::instance->CheckLevelFailed();
}

void GameManager::failedCountUp() { FaileCounter(); }

void GameManager::awake() {
  sl::PrefStore& st = sl::prefs();
  sl::Audio::setGlobalVolume(1.0f);
  if (ClickSound) ClickSound->setVolume(st.getFloat(keys::ClickChange));
  if (GameMusic) GameMusic->setVolume(st.getFloat(keys::MusicChange));
  // Hidden controls also mean no driving input, since update ties the one to the other.
  if (AllControls) AllControls->setActive(false);
  engine().platform().setScreenSleepAllowed(false);

  // A second manager removes itself and leaves instance alone, so the first one's attempt goes on.
  // Without the return it would also reset the time scale and spawn another car.
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
  engine().clock().setTimeScale(1.0f);

  // An out-of-range save would index past the catalogue: bring it back in,
  // and store what is played, so the result, the unlock, the ghost files
  // and the next level all follow the level that really ran.
  int level = st.getInt(keys::Level);
  const int levelCount = static_cast<int>(Levels.size());
  if (levelCount == 0) {
    sl::log::error("GameManager: the level catalogue is empty");
    return;
  }
  // With 30 levels, a stored 0 becomes 1 and a stored 35 becomes 30.
  if (level < 1 || level > levelCount) {
    const int fixed = std::clamp(level, 1, levelCount);
    sl::log::warning("GameManager: stored Level " + std::to_string(level) + " is out of range; playing level " +
                     std::to_string(fixed) + " and storing it");
    level = fixed;
    st.setInt(keys::Level, level);
  }
  // The stored Level counts from 1, the index from 0. This has to be set before the event below,
  // because playedLevel reads it.
  LevelNo = level - 1;
  if (ads()) ads()->MissionOrLevelStartedEventLog(playedLevel());

  const LevelsInfo& info = Levels[static_cast<size_t>(LevelNo)];
  if (coinsText) coinsText->setText(std::to_string(CoinsCollected) + "/" + std::to_string(info.NoOfCoins));
  sl::Object* startPoint = info.StartPoint.get();
  if (!startPoint) {
    sl::log::error("GameManager: level " + std::to_string(level) + " has no start point");
    return;
  }
  if (sl::Object* course = startPoint->parent()) course->setActive(true);
  // ResetCar puts the car back at SpawnPos, so it takes the start's pose here.
  if (SpawnPos) {
    SpawnPos->setPosition(startPoint->position());
    SpawnPos->setRotation(startPoint->rotation());
  }

  int vehicle = st.getInt(keys::Vehicle);
  const int vehicleCount = static_cast<int>(VehicleTemplates.size());
  if (vehicleCount == 0) {
    sl::log::error("GameManager: no vehicle templates");
    return;
  }
  // Unlike the level, a bad vehicle is not clamped to the nearest one: 7 with five templates gives
  // 0, not 4.
  if (vehicle < 0 || vehicle >= vehicleCount) {
    sl::log::warning("GameManager: stored Vehicle " + std::to_string(vehicle) +
                     " is out of range; driving vehicle 0 and storing it");
    vehicle = 0;
    st.setInt(keys::Vehicle, vehicle);
  }
  playedVehicle_ = vehicle;
  ActiveVehicle = engine().spawn(VehicleTemplates[static_cast<size_t>(vehicle)], startPoint->position(),
                                 startPoint->rotation());
  CarPhysics* car = nullptr;
  // The car wears the colour and texture applied in the paint shop.
  if (ActiveVehicle) applyStoredPaint(*ActiveVehicle, vehicle);
  if (ActiveVehicle) {
    // activeCar looks this component up on every call, so a template that lacks one gets it here.
    car = ActiveVehicle->get<CarPhysics>();
    if (!car) car = &ActiveVehicle->add<CarPhysics>();
  }
  if (MainCam && car) {
    if (auto* follow = MainCam->get<sl::FollowCamera>()) follow->setTarget(car->TargetObj.get());
  }
  if (StartCam) {
    // The object is shown now, but its camera stays off until start turns it on.
    StartCam->setActive(true);
    setCameraOn(StartCam, false);
  }
  // Without a start flight the opening is the fade alone; with one, the
  // flight shows the fade when it ends.
  if (FadeScreen && (!car || !car->IsStart)) FadeScreen->setActive(true);
}

void GameManager::start() {
  if (const LevelsInfo* info = currentLevel()) mytime = info->LevelTime;
  setCameraOn(StartCam, true);
  setCameraOn(MainCam, false);
  // Puts the level's time on the label at once; update would not write it until isTime is set. The
  // call takes one frame's delta off mytime.
  gameCalculation();
  // With camIndex at its default 0 this selects TargetObj and leaves 1, so the player's first
  // switch goes to TargetFront.
  SwitchCam();
}

void GameManager::update() {
  sl::VehicleController* vc = ActiveVehicle ? ActiveVehicle->get<sl::VehicleController>() : nullptr;
  CarPhysics* car = activeCar();
  // Driving input is live exactly while the driving controls are shown.
  const bool driving = AllControls && AllControls->activeInHierarchy();
  if (vc) vc->setInputEnabled(driving);
  if (driving) desktopKeys();
  pauseKey();

  // The countdown waits until the car first reaches 5 km/h. isGameStart lets this happen once, so
  // an isTime cleared later is not set again from here.
  if (vc && vc->speedKmh() >= 5.0f && !isGameStart) {
    isGameStart = true;
    if (!gameOver) isTime = true;
  }
  // Escape is read only in here, so it does nothing while isTime is off or once IsComplete is set.
  if (!IsComplete && isTime) {
    gameCalculation();
    checkBackKey();
  }
  LevelTimeCalcultaion();

  const bool nosRun = car && car->IsNosRun;
  if (vc) {
    if (IsGasCut || nosRun) {
      vc->setHandbrake(0.0f);
    } else if (vc->handbrake() != 1.0f) {
      // A quarter per frame, not scaled by time: from 0 the value is back at 1 after four frames.
      // Quarters are exact in a float, so the test against 1 ends the climb.
      vc->setHandbrake(vc->handbrake() + 0.25f);
    }
  }
  const float gauge = nosGauge();
  // A slow refill of 0.01 a second, 100 seconds from empty, that waits while nitro runs. Without a
  // gauge nosGauge answers 1, so nothing is written.
  if (!nosRun && gauge != 1.0f) setNosGauge(gauge + 0.01f * clock().deltaTime());
}

sl::Image* GameManager::nosGaugeImage() const {
  if (!NosBtn || NosBtn->childCount() == 0) return nullptr;
  return NosBtn->child(0)->get<sl::Image>();
}

CarPhysics* GameManager::activeCar() const { return ActiveVehicle ? ActiveVehicle->get<CarPhysics>() : nullptr; }

float GameManager::nosGauge() const {
  const sl::Image* img = nosGaugeImage();
  return img ? img->fillAmount() : 1.0f;
}

void GameManager::setNosGauge(float v) {
  if (sl::Image* img = nosGaugeImage()) img->setFillAmount(v);
}

void GameManager::setTimeLabelWarning(bool warn) {
  if (!timeText) return;
  if (auto* pulse = timeText->object().get<bubbleEffect>()) pulse->setEnabled(warn);
  timeText->setColor(warn ? kRed : kWhite);
  if (timeWarning) timeWarning->setActive(warn);
}

void GameManager::gameCalculation() {
  if (isPause || gameOver) return;
  mytime -= clock().deltaTime();
  remainTime = toMilliseconds(mytime);
  if (auto label = clockLabel(mytime); label && timeText) timeText->setText(*label);
  // Between 5 and 11 seconds the warning keeps its state, so it cannot flicker around one limit.
  // Falling from 12 to 6 shows no warning yet; if time added at 4 seconds brings mytime to 9, the
  // warning stays on until mytime is above 11.
  if (mytime <= 5.0f) {
    setTimeLabelWarning(true);
    const LevelsInfo* info = currentLevel();
    if (mytime <= 1.0f && info && info->Clock) info->Clock->setActive(false);
  } else if (mytime > 11.0f) {
    if (timeText) timeText->object().setLocalScale(glm::vec3(1.0f));
    setTimeLabelWarning(false);
  }
}

// Counts the time taken, whether or not the countdown has begun, until IsOver is set.
void GameManager::LevelTimeCalcultaion() {
  if (IsOver) return;
  EndTime_GameOver += clock().deltaTime();
  TotalGameTime = toMilliseconds(EndTime_GameOver);
}

// The desktop's keys for the driving screen's buttons.
void GameManager::desktopKeys() {
  const sl::Input& in = engine().input();
  if (in.keyPressed("N")) {
    NosDown();
    // NosDown plays no sound itself; the car's nitroStep stops this one in a step without nitro.
    if (NosBooster) NosBooster->play();
  }
  if (in.keyReleased("N")) NosUp();
  if (in.keyPressed("R")) ResetCar();
  if (in.keyPressed("C")) SwitchCam();
}

// P (a gamepad's Start) toggles the pause as the pause and resume buttons
// would; not over a dialog opened from the pause panel.
void GameManager::pauseKey() {
  if (!engine().input().keyPressed("P")) return;
  if (GamePlayTutorial::showing()) {
    sl::log::info("GameManager: no pause behind the instruction panel");
    return;
  }
  if (!isPause) {
    pauseFunction();
    return;
  }
  auto shown = [](const sl::Ref<sl::Object>& o) { return o && o->activeInHierarchy(); };
  const PauseSettings* options = PauseSettings::instance.get();
  const bool onTop = shown(PauseDialoge) && !shown(WatchVideoDialoge) &&
                     !(options && (shown(options->WatchVideo) || shown(options->PrivacyPolicy)));
  if (onTop) ResumeFun();
}

bool GameManager::resultShowing() const {
  return (LevelComplete && LevelComplete->activeInHierarchy()) || (LevelFailed && LevelFailed->activeInHierarchy());
}

void GameManager::checkBackKey() {
  if (!engine().input().keyPressed("Escape")) return;
  // The toggle writes the time scale, so during a pause it would replace kPauseScale and could set
  // the game running behind the panel.
  if (isPause) return;
  if (!isExit) {
    engine().clock().setTimeScale(kBackKeyScale);
    isExit = true;
  } else {
    engine().clock().setTimeScale(1.0f);
    isExit = false;
  }
}

// After a switch camIndex tells the view in use: 1 for TargetObj, 0 for TargetFront. It flips even
// when there is no car or follow camera to retarget.
void GameManager::SwitchCam() {
  CarPhysics* car = activeCar();
  auto* follow = MainCam ? MainCam->get<sl::FollowCamera>() : nullptr;
  if (camIndex == 1) {
    if (follow && car) follow->setTarget(car->TargetFront.get());
    camIndex = 0;
  } else if (camIndex == 0) {
    if (follow && car) follow->setTarget(car->TargetObj.get());
    camIndex = 1;
  }
}

void GameManager::TimeStart() {
  if (!gameOver) isTime = true;
}

void GameManager::pauseFunction() {
  // A result panel is the end of the attempt; a pause over it would stack.
  if (isPause || resultShowing()) {
    sl::log::info(isPause ? "GameManager: already paused" : "GameManager: no pause over a result panel");
    return;
  }
  if (ads()) {
    ads()->HideBanner();
    ads()->PauseEventLog();
    ads()->PauseMenuAds();
  }
  sl::Audio::setGlobalVolume(0.0f);
  if (timeWarning && timeWarning->activeSelf()) {
    Istimewarn = true;
    timeWarning->setActive(false);
  }
  engine().clock().setTimeScale(kPauseScale);
  isPause = true;
  // Resume brings the driving controls back only if the pause hid them:
  // not during the opening, nor after the finish or a fail.
  controlsBeforePause_ = AllControls && AllControls->activeSelf();
  // Has to follow the line that records activeSelf; the other way round the controls would be
  // noted as hidden and never come back on resume.
  if (AllControls) AllControls->setActive(false);
  if (PauseDialoge) PauseDialoge->setActive(true);
}

void GameManager::ResumeFun() {
  if (ads()) ads()->ShowBanner();
  sl::Audio::setGlobalVolume(1.0f);
  if (Istimewarn && timeWarning) timeWarning->setActive(true);
  engine().clock().setTimeScale(1.0f);
  isPause = false;
  if (AllControls && controlsBeforePause_) AllControls->setActive(true);
  // Cleared so that a second call without a new pause cannot show controls that something else has
  // hidden.
  controlsBeforePause_ = false;
  if (PauseDialoge) PauseDialoge->setActive(false);
}

// Every way out of the level: sound and time back to normal (Next keeps the
// volume), the loading panel, then a held load.
void GameManager::leave(const char* scene, bool restoreVolume) {
  if (restoreVolume) sl::Audio::setGlobalVolume(1.0f);
  // On leaving from the pause the clock still runs at kPauseScale; this ends that before the load
  // is requested.
  engine().clock().setTimeScale(1.0f);
  if (loading) loading->setActive(true);
  if (LoadingManager::instance) {
    LoadingManager::instance->LoadLevel(scene);
  } else {
    sl::log::error("GameManager: no scene loader in this scene");
  }
}

void GameManager::MenuFun() {
  if (ads()) {
    ads()->BackToMenuFromPauseEventLog();
    ads()->Pause_HomeAds();
  }
  // Both keys are stored before leave asks for the load, so they are in place when Garage comes
  // up.
  sl::prefs().setInt(keys::FromSplash, 0);
  sl::prefs().setInt(keys::GamePlay, 1);
  leave("Garage");
}

void GameManager::MenuFunGameOver() {
  if (ads()) {
    ads()->BackToMenuFromPauseEventLog();
    ads()->GameOver_HomeAds();
  }
  sl::prefs().setInt(keys::FromSplash, 0);
  sl::prefs().setInt(keys::GamePlay, 1);
  leave("Garage");
}

void GameManager::LevelFunc() {
  if (ads()) {
    ads()->BackToMenuFromPauseEventLog();
    ads()->GameOver_HomeAds();
  }
  sl::prefs().setInt(keys::GamePlay, 1);
  leave("LevelSelection");
}

// The stored level and vehicle stay as they are, so the next awake sets up the same attempt again.
void GameManager::RestartFun() {
  if (ads()) ads()->Pause_RestartAds();
  leave("GamePlay");
}

void GameManager::RestartFunGameOver() {
  if (ads()) ads()->GameOver_RestartAds();
  leave("GamePlay");
}

void GameManager::NextBtnFun() {
  if (ads()) {
    ads()->NextFromMissionResultEventLog();
    ads()->ShowAdmob_Onnly();
  }
  const int level = playedLevel();
  // Level 29 stores 30 and reloads GamePlay, whose awake reads it. Level 30 stores nothing and
  // goes to Garage.
  const bool more = level < kLastLevel;
  if (more) sl::prefs().setInt(keys::Level, level + 1);
  leave(more ? "GamePlay" : "Garage", false);
}

void GameManager::ExitYes() {
  sl::Audio::setGlobalVolume(1.0f);
  engine().clock().setTimeScale(1.0f);
  if (loading) loading->setActive(true);
}

void GameManager::ExitNo() {
  sl::Audio::setGlobalVolume(1.0f);
  isExit = false;
  if (ExitDialoge) ExitDialoge->setActive(false);
}

void GameManager::BrakeDown() {
  CarPhysics* car = activeCar();
  if (car && car->Brakes) car->Brakes->setMaterial(car->LightOff);
  IsGasCut = true;
}

void GameManager::BrakeUp() {
  CarPhysics* car = activeCar();
  if (car && car->Brakes) car->Brakes->setMaterial(car->LightOn);
  IsGasCut = false;
}

// Thrust and drain happen in the car's nitroStep, which clears IsNosRun by itself when the gauge
// runs low. The gas is pressed along with the nitro and stays so until NosUp, even if the run has
// ended before.
void GameManager::NosDown() {
  if (CarPhysics* car = activeCar()) car->IsNosRun = true;
  if (GasButton && !GasButton->pressing()) GasButton->setPressing(true);
}

void GameManager::NosUp() {
  if (CarPhysics* car = activeCar()) car->IsNosRun = false;
  if (GasButton && GasButton->pressing()) GasButton->setPressing(false);
}

void GameManager::ResetCar() {
  if (!ActiveVehicle || !SpawnPos) return;
  ActiveVehicle->setPosition(SpawnPos->position());
  ActiveVehicle->setRotation(SpawnPos->rotation());
  if (auto* body = ActiveVehicle->get<sl::RigidBody>()) {
    // The object was moved directly, so the body has to take over the new pose. Zeroing both
    // velocities keeps the car from leaving the spawn point with its old speed and spin.
    body->syncTransform();
    body->setVelocity(glm::vec3(0.0f));
    body->setAngularVelocity(glm::vec3(0.0f));
  }
}

void GameManager::WatchVideoFuncShow() {
  if (!WatchVideoDialoge) return;
  WatchVideoDialoge->setActive(true);
  if (WatchVideoDialoge->childCount() > 0) {
    sl::Tweens::of(engine()).punchScale(*WatchVideoDialoge->child(0), glm::vec3(1.5f, 1.5f, 0.0f), 1.0f);
  }
}

void GameManager::WatchVideoFunc() {
  if (WatchVideoDialoge) WatchVideoDialoge->setActive(false);
}

// The dialog closes with or without a connection. The two keys are zeroed only when online, and
// before the ad is requested.
void GameManager::FreeCashAd() {
  if (engine().platform().reachable()) {
    sl::prefs().setInt(keys::Earn1000, 0);
    sl::prefs().setInt(keys::GamePlayReward, 0);
    WatchVideoFunc();
    if (ads()) ads()->FreeCash();
  } else {
    engine().platform().showToast("No Internet");
    WatchVideoFunc();
  }
}

sl::Seq GameManager::waitfortrate() {
  // Real time, so a lowered time scale cannot stretch the wait.
  co_await sl::waitRealSeconds(0.5);
  const int rated = sl::prefs().getInt(keys::RateUs);
  // 0 opens the rating panel, 1 goes straight on to completionBookkeeping through CloseRate, and
  // any other value ends the sequence here.
  if (rated == 0) {
    if (RateUs::instance) RateUs::instance->OpenRateUs();
  } else if (rated == 1) {
    sl::log::info("Close Rate Chala");
    CloseRate();
  }
}

void GameManager::CloseRate() {
  completionBookkeeping();
  sl::log::info("CheckLevelComplete");
}

void GameManager::RateUsDialoge() {
  if (RateUs::instance) RateUs::instance->OpenRateUs();
}

}  // namespace game
