#pragma once

#include <array>
#include <string>

#include "engine/core/object.h"

namespace game {

// One level of the catalogue: entry 0 is level 1.
struct LevelsInfo {
  std::string LevelNo;
  int NoOfCoins = 0;
  int CollectedCoins = 0;
  std::array<int, 3> Earn_speed{};
  float LevelTime = 0.0f;
  int Level1stRunEarning = 0;
  int Level1StarEarning = 0;
  int Level2StarEarning = 0;
  int LevelBasicEarning = 0;
  sl::Ref<sl::Object> StartPoint;
  sl::Ref<sl::Object> EndPoint;
  sl::Ref<sl::Object> GhostCheckPoints;
  sl::Ref<sl::Object> Nos;
  sl::Ref<sl::Object> Coins;
  sl::Ref<sl::Object> CheckPoints;
  sl::Ref<sl::Object> LevelEnv;
  sl::Ref<sl::Object> GamOverTrigger;
  sl::Ref<sl::Object> Clock;

  // The bonus of a time tier (see timeTier).
  int tierBonus(int tier) const {
    return tier == 0 ? Level1stRunEarning : tier == 1 ? Level2StarEarning : Level1StarEarning;
  }
};

// The time tier of a finish by the seconds left on the clock: 0 for 10 or
// more (three stars), 1 for 5 up to 10 (two), 2 below 5 (one). Exactly 5 or
// 10 s count with the tier above, so every result pays. The stars and the
// earnings both read it, so they cannot drift apart; it indexes Earn_speed.
inline int timeTier(float secondsLeft) {
  if (secondsLeft >= 10.0f) return 0;
  if (secondsLeft >= 5.0f) return 1;
  return 2;
}

}  // namespace game
