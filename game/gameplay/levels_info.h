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
};

}  // namespace game
