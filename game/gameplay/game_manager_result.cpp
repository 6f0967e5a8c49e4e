// The level manager's result: the earnings of a completed level, the chain
// of count-ups on the result panels and the failed panel's coin counter.
#include "game/gameplay/game_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/unlock_mechanizm.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

constexpr int kCoinValue = 10;
constexpr float kTimeBonusPerSecond = 2.0f;
constexpr float kCoinCountRate = 80.0f;
constexpr float kTimeCountRate = 80.0f;
constexpr float kFailCountRate = 50.0f;
// Catalogue rates are checked positive when loaded; this only keeps a bad
// one from freezing the chain.
constexpr int kFallbackEarnSpeed = 100;

// Nearest integer, halves to the even neighbour.
int roundEven(float v) {
  const double r = std::nearbyint(static_cast<double>(v));
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// A float as a plain decimal: 1250, 12.5.
std::string decimal(float v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

void setText(const sl::Ref<sl::Label>& label, const std::string& text) {
  if (label) label->setText(text);
}

// Each counter label carries its ticking sound, on while it counts.
void setTick(const sl::Ref<sl::Label>& label, bool on) {
  if (!label) return;
  if (auto* tick = label->object().get<sl::AudioSource>()) tick->setEnabled(on);
}

// One step of a count-up: false when the value already stood at its target
// (the chain ends there), else the value moved on and was shown.
bool countStep(float& value, float target, float rate, float dt, const sl::Ref<sl::Label>& label) {
  if (!(value < target)) return false;
  // Clamped to 0..target without std::clamp, which needs 0 <= target (a
  // stored negative balance would break that).
  value = std::min(std::max(value + rate * dt, 0.0f), target);
  setText(label, std::to_string(roundEven(value)));
  return true;
}

}  // namespace

void GameManager::CalculateEarning() {
  sl::PrefStore& st = sl::prefs();
  const int before = st.getInt(keys::Earning);
  st.setInt(keys::LastStoredEar, before);
  setText(TotalEarnText, std::to_string(before));

  TimeReward = kTimeBonusPerSecond * mytime;
  CalculateEarningMechanism();

  st.setFloat(keys::TimeInMission(playedLevel()), EndTime_GameOver);
  // The result is paid: to the file for good, whatever happens next.
  st.requestCheckpoint();
  const LevelsInfo* info = currentLevel();
  const int coins = info ? info->CollectedCoins : 0;
  counterCoin = static_cast<float>(coins * kCoinValue);
  // The tick goes on first: a counter that ends at once switches it off.
  if (coins != 0) {
    setTick(CoinsText_GameOver, true);
    startSequence(CountUpToTarget());
  } else {
    setTick(ScoreText_GameOver, true);
    startSequence(WaitForFinalCounter());
  }
}

void GameManager::CalculateEarningMechanism() {
  const LevelsInfo* info = currentLevel();
  if (!info) {
    sl::log::error("GameManager: no catalogue entry for level " + std::to_string(playedLevel()) + "; nothing is paid");
    return;
  }
  const int tier = timeTier(mytime);
  const int bonus = info->tierBonus(tier);
  int rate = info->Earn_speed[static_cast<size_t>(tier)];
  CoinsCalculate = info->CollectedCoins * kCoinValue;
  TotalEarnCalculate = CoinsCalculate + bonus + roundEven(TimeReward);
  if (rate <= 0) {
    sl::log::warning("GameManager: count-up rate " + std::to_string(rate) + " of level " + std::to_string(playedLevel()) +
                     " is not positive; counting at " + std::to_string(kFallbackEarnSpeed));
    rate = kFallbackEarnSpeed;
  }
  tempearnspeed = rate;

  sl::PrefStore& st = sl::prefs();
  st.setInt(keys::EarnSpeed, tempearnspeed);
  // A slow finish may total below zero; it then pays nothing rather than
  // taking cash the player already has.
  const long long paid = std::max(TotalEarnCalculate, 0);
  if (TotalEarnCalculate < 0) {
    sl::log::info("GameManager: level total " + std::to_string(TotalEarnCalculate) + " pays nothing");
  }
  const long long balance = std::min<long long>(st.getInt(keys::Earning) + paid, std::numeric_limits<int>::max());
  st.setInt(keys::Earning, static_cast<int>(balance));
  EndEarnLast = static_cast<float>(st.getInt(keys::LastStoredEar));
  EndEarnNew = static_cast<float>(st.getInt(keys::Earning));
}

sl::Seq GameManager::CountUpToTarget() {
  while (countStep(currentDisplayScore, counterCoin, kCoinCountRate, clock().deltaTime(), CoinsText_GameOver)) {
    if (currentDisplayScore >= counterCoin) {
      setTick(CoinsText_GameOver, false);
      setTick(TimeText_GamOver, true);
      startSequence(CountUpToTime());
    }
    co_await sl::nextFrame();
  }
  setTick(CoinsText_GameOver, false);
}

sl::Seq GameManager::CountUpToTime() {
  while (countStep(currentDisplayTime, TimeReward, kTimeCountRate, clock().deltaTime(), TimeText_GamOver)) {
    if (currentDisplayTime >= TimeReward) {
      setTick(TimeText_GamOver, false);
      setTick(ScoreText_GameOver, true);
      startSequence(WaitForFinalCounter());
    }
    co_await sl::nextFrame();
  }
  // A time bonus of 0 or less ends the chain here; its tick must not run on.
  setTick(TimeText_GamOver, false);
}

sl::Seq GameManager::WaitForFinalCounter() {
  const float target = static_cast<float>(TotalEarnCalculate);
  while (countStep(TotalStartEarn, target, static_cast<float>(tempearnspeed), clock().deltaTime(),
                   ScoreText_GameOver)) {
    if (TotalStartEarn >= target) {
      sl::log::info("rate");
      setTick(ScoreText_GameOver, false);
      if (AdsLoader::instance) AdsLoader::instance->MissionResultEventLog(TotalEarnCalculate, 1);
      startSequence(waitfortrate());
    }
    co_await sl::nextFrame();
  }
  setTick(ScoreText_GameOver, false);
}

sl::Seq GameManager::WaitForEndCounter() {
  while (countStep(EndEarnLast, EndEarnNew, static_cast<float>(tempearnspeed), clock().deltaTime(), TotalEarnText)) {
    if (coinEffect) coinEffect->setActive(true);
    if (EndEarnLast >= EndEarnNew) setText(ScoreText_GameOver, "0");
    co_await sl::nextFrame();
  }
}

sl::Seq GameManager::CountUpToTargetFail() {
  while (countStep(currentDisplayScore, counterCoin, kFailCountRate, clock().deltaTime(), CoinsText_GameOverFail)) {
    co_await sl::nextFrame();
  }
}

void GameManager::ClosePanel() {
  setText(AnimTextEnd, decimal(TotalStartEarn));
  startSequence(WaitForEndCounter());
}

void GameManager::FaileCounter() {
  const LevelsInfo* info = currentLevel();
  counterCoin = static_cast<float>((info ? info->CollectedCoins : 0) * kCoinValue);
  startSequence(CountUpToTargetFail());
}

void GameManager::completionBookkeeping() {
  if (UnlockMechanizm::instance) {
    UnlockMechanizm::instance->CheckLevelComplete();
  } else {
    sl::log::error("GameManager: no completion bookkeeping in this scene");
  }
}

}  // namespace game
