#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"

namespace game {

// The big centre text of the opening: 3, 2, 1 over the start flight's last
// seconds when the flight is long enough, then "GO!" when the run is handed
// to the player. It only watches (the flight, the fade and the hand-over
// keep their own timing) and hides itself while the game is paused.
class StartCountdown : public sl::Component {
 public:
  sl::Ref<sl::Object> panel;  // shown, scaled and faded; holds `text`
  sl::Ref<sl::Label> text;
  std::string goKey = "hud.go";

  // Seconds from the flight's end to the hand-over: the opening fade's
  // event at its start, then the hand-over's 0.3 s.
  static constexpr float kAfterFlight = 0.3f;
  // A countdown needs this long before the hand-over when first seen.
  static constexpr float kLongEnough = 3.2f;

  void lateUpdate() override;  // after the frame's sequences: "GO!" on the hand-over frame

  // Seconds until the hand-over, as far as the flight can tell; < 0 when
  // there is no flight to read.
  float secondsToHandOver() const;

 private:
  void show(const std::string& what);
  void animate(float dt);

  enum class Phase { Watching, Counting, Go, Done };
  Phase phase_ = Phase::Watching;
  bool flightSeen_ = false;
  float sinceFlight_ = 0.0f;  // real seconds since the flight ended
  bool counts_ = false;
  int number_ = 0;
  float age_ = 0.0f;  // real seconds the current text has shown
};

}  // namespace game
