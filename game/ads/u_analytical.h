#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// The analytics reporter: forwards custom events to the platform's
// analytics service and keeps its own play-time total.
class UAnalytical : public sl::Component {
 public:
  float TotalTime = 0.0f;

  void awake() override;
  void lateUpdate() override;
  void onDestroy() override;

  void LogEvent(const std::string& Message);
};

// "h:m:s" without leading zeros, each part truncated (61.5 s give "0:1:1").
std::string ConvertToTime(float Seconds);

}  // namespace game
