#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/ghost/ghost_archive.h"
#include "game/ghost/stored_run.h"

namespace game {

// A shared ghost of another player, raced beside the player's own: it
// starts when the run is handed over, whether or not the player has a ghost
// of the level yet, and steps one stored frame per displayed frame, as the
// own ghost does. Gold instead of blue, with its player's name above it.
class RivalGhost : public sl::Component {
 public:
  static constexpr glm::vec4 kTint{1.0f, 0.72f, 0.16f, 0.42f};
  static constexpr float kTagHeight = 2.4f;  // metres above the car's origin

  sl::Ref<sl::Object> theGhost;  // the rival's car; tagged "Rival", never "Ghost"
  sl::Ref<sl::Object> nameTag;   // on the HUD, over the car
  RivalInfo info;
  StoredRun run;
  int lastmoveindex = 0;

  void start() override;
  void lateUpdate() override;

  // The hand-over: the car shows and playback starts at the end of this frame.
  void play();
  bool playing() const { return playing_; }

 private:
  void buildNameTag();
  void placeNameTag();

  bool playing_ = false;
};

}  // namespace game
