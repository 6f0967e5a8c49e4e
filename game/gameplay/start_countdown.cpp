/*
 * Drives the centre text through its phases from what the manager and the car report. Watching
 * waits for a readable time to the hand-over, Counting shows the numbers, Go shows the final text
 * and Done ends the work. The hand-over itself is read from AllControls becoming active, not from
 * the estimate, so "GO!" comes even when no countdown was shown.
 */
#include "game/gameplay/start_countdown.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/localization.h"
#include "engine/time/clock.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"

namespace game {
namespace {

constexpr float kPop = 0.22f;      // the text shrinks from 1.5x to 1x
constexpr float kGoFor = 1.0f;     // "GO!" then fades over its last third
constexpr float kBackAlpha = 0.6f;

}  // namespace

float StartCountdown::secondsToHandOver() const {
  GameManager* gm = GameManager::instance.get();
  CarPhysics* car = gm ? gm->activeCar() : nullptr;
  if (!car) return -1.0f;
  if (car->IsStartMoveCam && gm->StartCam && car->CamSpeedStart > 0.0f) {
    const auto& pts = car->StartPosPoints;
    // The flight is measured only up to the second-last point: five points give a last index of 3.
    const int last = static_cast<int>(pts.size()) - 2;
    if (last < 0 || car->index_Start > last) return -1.0f;
    float metres = 0.0f;
    glm::vec3 at = gm->StartCam->position();
    for (int i = car->index_Start; i <= last; ++i) {
      if (!pts[static_cast<size_t>(i)]) return -1.0f;
      const glm::vec3 next = pts[static_cast<size_t>(i)]->position();
      metres += glm::distance(at, next);
      at = next;
    }
    // With 12 m left at a speed of 4, this gives 3 + 0.3 = 3.3 s, just enough for a countdown.
    return metres / car->CamSpeedStart + kAfterFlight;
  }
  // Once the flight is over, only the fixed wait is left, less the real time already gone.
  if (flightSeen_) return std::max(0.0f, kAfterFlight - sinceFlight_);
  return -1.0f;
}

void StartCountdown::show(const std::string& what) {
  if (!text || !panel) return;
  text->setText(what);
  panel->setActive(true);
  age_ = 0.0f;
}

void StartCountdown::animate(float dt) {
  if (!text || !panel || !panel->activeSelf()) return;
  age_ += dt;
  const float pop = std::clamp(age_ / kPop, 0.0f, 1.0f);
  // Shrinks fast at first, then eases out: halfway through, at 0.11 s, the scale is already 1.125.
  const float s = 1.5f - 0.5f * (1.0f - (1.0f - pop) * (1.0f - pop));
  panel->setLocalScale(glm::vec3(s, s, 1.0f));
  float alpha = 1.0f;
  // Stays at 1 until two thirds of kGoFor have passed; at 0.9 s it is down to about 0.3.
  if (phase_ == Phase::Go) alpha = std::clamp((kGoFor - age_) / (kGoFor / 3.0f), 0.0f, 1.0f);
  text->setAlpha(alpha);
  if (auto* img = panel->get<sl::Image>()) img->setAlpha(kBackAlpha * alpha);
}

void StartCountdown::lateUpdate() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !text || !panel || phase_ == Phase::Done) return;
  const float dt = clock().unscaledDeltaTime();
  sl::Object& holder = *panel;
  if (gm->isPause) {
    holder.setActive(false);
    return;
  }
  const bool handedOver = gm->AllControls && gm->AllControls->activeInHierarchy();
  if (phase_ == Phase::Go) {
    animate(dt);
    if (age_ >= kGoFor) {
      holder.setActive(false);
      phase_ = Phase::Done;
    }
    return;
  }
  if (handedOver) {
    phase_ = Phase::Go;
    show(sl::Localization::of(engine()).text(goKey));
    // A zero step applies the starting scale and full alpha on the very frame the text appears.
    animate(0.0f);
    return;
  }
  CarPhysics* car = gm->activeCar();
  if (car && car->IsStartMoveCam) flightSeen_ = true;
  if (car && flightSeen_ && !car->IsStartMoveCam) sinceFlight_ += dt;
  const float left = secondsToHandOver();
  if (phase_ == Phase::Watching) {
    if (left < 0.0f) return;
    // A short opening goes straight to "GO!".
    counts_ = left >= kLongEnough;
    phase_ = Phase::Counting;
  }
  if (!counts_) return;
  // Rounded up, so 2.4 s left reads 3. Above 3 nothing new is shown, and comparing with number_
  // restarts the pop once per number.
  const int n = left > 0.0f ? static_cast<int>(std::ceil(left)) : 0;
  if (n >= 1 && n <= 3 && n != number_) {
    number_ = n;
    show(std::to_string(n));
  }
  animate(dt);
}

}  // namespace game
