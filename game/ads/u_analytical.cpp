/*
 * Reports the start of play to the platform's analytics, adds up the frame times, and sends the
 * total as text when the component is destroyed.
 */
#include "game/ads/u_analytical.h"

#include "engine/core/engine.h"

namespace game {

// Each part is taken from what the larger one leaves: 3725.9 s give 1 h, the remaining 125.9 s
// give 2 min, and 5.9 s become 5.
std::string ConvertToTime(float Seconds) {
  const int h = static_cast<int>(Seconds / 3600.0f);
  const float rest = Seconds - static_cast<float>(h) * 3600.0f;
  const int m = static_cast<int>(rest / 60.0f);
  const int s = static_cast<int>(rest - static_cast<float>(m) * 60.0f);
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
}

void UAnalytical::awake() { engine().platform().analytics().logEvent("game_start"); }

void UAnalytical::lateUpdate() { TotalTime += clock().deltaTime(); }

// The app quitting is the end of this persistent object's life.
void UAnalytical::onDestroy() { LogEvent("GameQuit_GameplayTime: " + ConvertToTime(TotalTime)); }

void UAnalytical::LogEvent(const std::string& Message) { engine().platform().analytics().logEvent(Message); }

}  // namespace game
