/*
 * Carries a run from its first frame to the result panel. awake() and start() gather settings,
 * cameras and waypoints; fixedUpdate() then moves on by flags: the opening flight, the drive, the
 * stop after the finish, the end flight. Trigger contacts set some of those flags and change the
 * counters and the level state held by the game manager. The waits are coroutines on real time
 * that look the manager up afresh after waiting, because it may be gone by then.
 */
#include "game/gameplay/car_physics.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ads/ads_loader.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/prefabs/vehicle_template.h"
#include "game/progress/pref_keys.h"
#include "game/shell/game_play_tutorial.h"

namespace game {
namespace {

GameManager* manager() { return GameManager::instance.get(); }
AdsLoader* ads() { return AdsLoader::instance.get(); }
int levelNumber() { return GameManager::levelBeingPlayed(); }

void showAndPlay(const sl::Ref<sl::Object>& fx) {
  if (!fx) return;
  fx->setActive(true);
  if (auto* ps = fx->get<sl::ParticleSystem>()) ps->play();
}

void play(const sl::Ref<sl::AudioSource>& src) {
  if (src) src->play();
}

}  // namespace

// The limit is on the squared length, so points closer than 0.00001 units count as one.
bool sameSpot(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  // Returns `to` itself for the last stretch, so a walk ends exactly on its goal and sameSpot()
  // holds: from 0 to 10 by 4 goes 4, 8, 10. The zero test keeps the division below from a length
  // of 0.
  if (len <= maxDistance || len == 0.0f) return to;
  return from + d / len * maxDistance;
}

void CarPhysics::awake() {
  // Props tell the player's car by its tag.
  object().setTag("Player");
  // The template's settings come with the vehicle it is added to.
  if (auto* t = object().get<VehicleTemplate>()) {
    // Copied in awake() because start() already reads StartPos, EndPos and IsStart. Without a
    // template the header's defaults stay.
    TargetObj = t->TargetObj;
    TargetFront = t->TargetFront;
    StartPos = t->StartPos;
    EndPos = t->EndPos;
    TempPosBox = t->TempPosBox;
    AfterBurner = t->AfterBurner;
    Brakes = t->Brakes;
    LightOn = t->LightOn;
    LightOff = t->LightOff;
    IsStart = t->IsStart;
    GhostName = t->GhostName;
    minFOV = t->minFOV;
    MaxFOV = t->MaxFOV;
    wheel = t->wheel;
  }
  if (GameManager* gm = manager()) {
    if (gm->MainCam) mainCam = gm->MainCam->get<sl::Camera>();
  }
  body_ = object().get<sl::RigidBody>();
}

sl::VehicleController* CarPhysics::controller() const { return object().get<sl::VehicleController>(); }

void CarPhysics::start() {
  sl::PrefStore& st = sl::prefs();
  highscore = st.getInt(keys::Highscore(levelNumber()));
  const int recorded = st.getInt(keys::Recorded);
  // Any other stored value leaves IsRecord as it was. While it is true, the ghost's playback
  // begins when the opening flight ends.
  if (recorded == 0) IsRecord = false;
  if (recorded == 1) IsRecord = true;
  coin_speed = 1500.0f;

  auto appendChildren = [](const sl::Ref<sl::Object>& parent, std::vector<sl::Ref<sl::Object>>& out) {
    if (!parent) return;
    for (size_t i = 0; i < parent->childCount(); ++i) out.emplace_back(parent->child(i));
  };
  // Must come before the detaching, here for StartPos and in fixedUpdate() for EndPos: a detached
  // child is no longer found through its parent, and the flights walk these lists.
  appendChildren(EndPos, EndPosPoints);
  appendChildren(StartPos, StartPosPoints);

  if (IsStart && StartPos) {
    StartPos->detach();
    while (StartPos->childCount() > 0) StartPos->child(0)->detach();
    IsStart = false;
    IsStartMoveCam = true;
  }
  GameManager* gm = manager();
  if (gm && gm->StartCam && !StartPosPoints.empty() && StartPosPoints.back()) {
    // The opening view is the last waypoint, N - 1; startFlightStep() walks only 0 to N - 2.
    gm->StartCam->setPosition(StartPosPoints.back()->position());
    gm->StartCam->setRotation(StartPosPoints.back()->rotation());
  }
  ghostFirstFrame();
}

void CarPhysics::fixedUpdate() {
  const float dt = clock().deltaTime();
  if (IsStartMoveCam) startFlightStep(dt);
  // IsMoveCam is set further down once the car has stopped, so the end flight makes its first move
  // in the next physics step. IsEnd keeps it from starting over afterwards.
  if (IsMoveCam) {
    endFlightStep(dt);
  } else if (!IsEnd) {
    sl::VehicleController* vc = controller();
    if (vc && vc->speedKmh() < 1.0f && IsFinish) {
      // IsStop lets the recording be closed only once, although the car goes on standing still.
      if (!IsStop) {
        IsStop = true;
        StopRecording();
      }
    }
    if (IsStop && EndPos) {
      EndPos->detach();
      while (EndPos->childCount() > 0) EndPos->child(0)->detach();
      IsMoveCam = true;
    }
  }
  coinIconStep(dt);
  if (IsNosCollected) nosRefillStep(dt);
  if (!isBooster) {
    nitroStep(dt);
  } else {
    boosterStep(dt);
  }
}

void CarPhysics::coinIconStep(float dt) {
  GameManager* gm = manager();
  if (!IsCoin || !gm || !gm->CoinSprite || !gm->CoinCollectPoint) return;
  const glm::vec3 target = gm->CoinCollectPoint->position();
  const glm::vec3 at = gm->CoinSprite->position();
  if (sameSpot(at, target)) return;
  const glm::vec3 next = moveTowards(at, target, coin_speed * dt);
  gm->CoinSprite->setPosition(next);
  if (sameSpot(next, target)) {
    gm->CoinSprite->setActive(false);
    IsCoin = false;
  }
}

void CarPhysics::onTriggerEnter(sl::Object& other) {
  GameManager* gm = manager();
  if (!gm) return;
  // Each tag is its own test: nothing earlier suppresses a later one.
  if (other.compareTag("Finish")) onFinish();
  if (other.compareTag("Coin")) onCoin(other);
  if (other.compareTag("Time")) {
    play(gm->CoinClick);
    other.setActive(false);
    if (gm->TimeAdded) gm->TimeAdded->setActive(true);
    gm->mytime += 5.0f;
  }
  if (other.compareTag("CheckPoint")) {
    other.setActive(false);
    Score += 1;
    // Stored at each checkpoint and not at the end, so a run that fails still leaves its count.
    sl::prefs().setInt(keys::HighPoint(levelNumber()), Score);
  }
  if (other.compareTag("Respawn")) {
    other.setActive(false);
    gm->isCheckPoint = true;
    if (gm->SpawnPos) {
      gm->SpawnPos->setPosition(other.position());
      gm->SpawnPos->setRotation(other.rotation());
    }
  }
  if (other.compareTag("GameOver")) {
    if (ads()) ads()->HideBanner();
    gm->isTime = false;
    if (gm->GameMusic) gm->GameMusic->object().setActive(false);
    if (gm->MainCam) {
      if (auto* f = gm->MainCam->get<sl::FollowCamera>()) f->setTarget(nullptr);
    }
    // Makes the next run's start() set IsRecord, so that run plays the stored ghost;
    // waitForComplete() does the same.
    sl::prefs().setInt(keys::Recorded, 1);
    startSequence(waitForFail());
  }
  if (other.compareTag("NOS")) {
    play(gm->NosClick);
    other.setActive(false);
    showAndPlay(gm->NosParticle);
    IsNosCollected = true;
  }
  if (other.compareTag("Booster")) {
    // Only the collider is switched off: the pad's object stays active but cannot fire again.
    if (auto* box = other.get<sl::BoxCollider>()) box->setEnabled(false);
    isBooster = true;
    // Each pad gives its full boost, also the second one of a run.
    resetTime = 0.0f;
  }
}

// Uses the manager without a null test, relying on the check in onTriggerEnter(). The finish
// counts as one more point: after 4 checkpoints the stored Score is 5.
void CarPhysics::onFinish() {
  GameManager* gm = manager();
  if (ads()) ads()->HideBanner();
  gm->IsOver = true;
  Score += 1;
  if (gm->timeWarning) gm->timeWarning->setActive(false);
  gm->isTime = false;
  gm->gameOver = true;
  gm->IsComplete = true;
  sl::PrefStore& st = sl::prefs();
  const int level = levelNumber();
  st.setInt(keys::HighPoint(level), Score);
  if (gm->AllControls) gm->AllControls->setActive(false);
  gm->IsGasCut = false;
  IsFinish = true;
  IsNosRun = false;
  if (body_) body_->setMass(7000.0f);
  if (gm->MainCam) {
    if (auto* f = gm->MainCam->get<sl::FollowCamera>()) f->setTarget(nullptr);
    if (gm->EndingCam) {
      // pathOf() starts the end flight from wherever EndingCam stands, so taking over the driving
      // view's pose here avoids a jump.
      gm->EndingCam->setPosition(gm->MainCam->position());
      gm->EndingCam->setRotation(gm->MainCam->rotation());
      gm->EndingCam->setActive(true);
    }
    if (auto* cam = gm->MainCam->get<sl::Camera>()) cam->setEnabled(false);
  }
  // Only finishing the newest unlocked level opens another: with 3 unlocked, finishing 3 stores 4,
  // while finishing 2 changes nothing.
  if (st.getInt(keys::UnlockedLevel) == level) st.setInt(keys::UnlockedLevel, st.getInt(keys::UnlockedLevel) + 1);
}

// Like onFinish(), relies on the caller's check of the manager. One icon serves all coins, so a
// coin taken while it is still flying restarts it from the new place.
void CarPhysics::onCoin(sl::Object& coin) {
  GameManager* gm = manager();
  play(gm->CoinClick);
  showAndPlay(gm->CoinParticle);
  coin.setActive(false);
  gm->CoinsCollected += 1;
  if (LevelsInfo* info = gm->currentLevelMutable()) info->CollectedCoins = gm->CoinsCollected;
  if (gm->CoinSprite && mainCam) {
    glm::vec3 screen = mainCam->worldToScreenPoint(coin.position());
    // Camera pixels have their origin at the bottom left; the canvas is
    // 1280x720 from the top left.
    const glm::vec2 vp = glm::vec2(mainCam->viewportSize());
    // In a 1920x1080 view the pixel (960, 270) becomes x = 0.5 * 1280 = 640 and y = 0.75 * 720 =
    // 540.
    const glm::vec3 canvasPoint(screen.x / vp.x * 1280.0f, (1.0f - screen.y / vp.y) * 720.0f, 0.0f);
    gm->CoinSprite->setActive(true);
    gm->CoinSprite->setPosition(canvasPoint);
  }
  if (gm->coinsText) {
    const LevelsInfo* info = gm->currentLevel();
    gm->coinsText->setText(std::to_string(gm->CoinsCollected) + "/" + std::to_string(info ? info->NoOfCoins : 0));
  }
  IsCoin = true;
}

void CarPhysics::onTriggerStay(sl::Object& other) {
  if (other.compareTag("Ghost")) ghostOverlap(true);
}

void CarPhysics::onTriggerExit(sl::Object& other) {
  if (other.compareTag("Ghost")) ghostOverlap(false);
}

// The real-time waits of the run's sequences pass while paused; what they
// show next waits for the resume, so no hand-over or result panel opens
// inside the pause panel (and its sounds come with the sound back on).
static bool pausedNow() {
  // Without a manager this reports no pause, so a sequence waiting on it ends its wait and returns
  // at its own null test.
  GameManager* gm = manager();
  return gm && gm->isPause;
}

sl::Seq CarPhysics::waitForStart() {
  co_await sl::waitRealSeconds(0.3);
  if (pausedNow()) co_await sl::until([] { return !pausedNow(); });
  GameManager* gm = manager();
  if (!gm) co_return;
  // An instruction panel still open keeps the controls for its close button;
  // the autopilot, standing in for the player, closes it here.
  if (GamePlayTutorial::showing() && object().get<Autopilot>()) {
    sl::log::info("GamePlayTutorial: the autopilot closes the instruction panel");
    GamePlayTutorial::instance->TutoiralOff();
  }
  // Asked again, as the autopilot may just have closed the panel.
  if (gm->AllControls && !GamePlayTutorial::showing()) gm->AllControls->setActive(true);
  if (gm->MainCam) {
    if (auto* cam = gm->MainCam->get<sl::Camera>()) cam->setEnabled(true);
  }
  if (gm->StartCam) gm->StartCam->setActive(false);
  // startFlightStep() clears IsRecord after starting the playback, so this run is recorded even
  // while the stored ghost drives along.
  if (!IsRecord) StartRecording();
  if (ads()) ads()->ShowBanner_Smart();
}

sl::Seq CarPhysics::waitForComplete() {
  co_await sl::waitRealSeconds(2.0);
  if (pausedNow()) co_await sl::until([] { return !pausedNow(); });
  GameManager* gm = manager();
  if (!gm) co_return;
  if (sl::VehicleController* vc = controller()) vc->stopEngine();
  if (gm->GameMusic) gm->GameMusic->object().setActive(false);
  if (gm->EndCam && gm->EndingCam) {
    // EndCam takes over the pose in which the end flight finished, so the view does not jump.
    gm->EndCam->setPosition(gm->EndingCam->position());
    gm->EndCam->setRotation(gm->EndingCam->rotation());
  }
  if (gm->EndCam) {
    gm->EndCam->setActive(true);
    if (gm->EndCam->childCount() > 0) gm->EndCam->child(0)->setActive(true);
  }
  if (gm->EndObject) gm->EndObject->setActive(true);
  if (gm->LevelComplete) gm->LevelComplete->setActive(true);
  sl::prefs().setInt(keys::Recorded, 1);
}

sl::Seq CarPhysics::waitForFail() {
  co_await sl::waitRealSeconds(1.0);
  if (pausedNow()) co_await sl::until([] { return !pausedNow(); });
  GameManager* gm = manager();
  if (!gm) co_return;
  if (ads()) ads()->MissionResultEventLog(0, 0);
  if (gm->AllControls) gm->AllControls->setActive(false);
  if (gm->LevelFailed) gm->LevelFailed->setActive(true);
  gm->levelFailedBookkeeping();
  // A failed run can become the stored ghost too: StopRecording() turns it down if the stored
  // highscore is above its Score.
  StopRecording();
  co_await sl::waitRealSeconds(1.0);
  if (GameManager* g = manager()) g->failedCountUp();
}

}  // namespace game
