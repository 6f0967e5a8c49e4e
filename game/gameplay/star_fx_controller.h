#pragma once

#include <vector>

#include "engine/core/component.h"

namespace game {

// The level-complete panel's stars: picks one to three from the time left,
// stores them, shows them one by one, then has the earnings paid.
class starFxController : public sl::Component {
 public:
  static inline sl::Ref<starFxController> myStarFxController;

  std::vector<sl::Ref<sl::Object>> starFX;  // left to right, at least 3
  int ea = 0;
  int currentEa = 0;
  float delay = 0.5f;
  float currentDelay = 0.0f;
  bool isEnd = false;
  int idStar = 0;

  void awake() override;
  void onEnable() override;
  void update() override;

  void Reset();

  // Stars earned with t seconds left; 0 where none are given.
  static int starsFor(float secondsLeft);
};

}  // namespace game
