#pragma once

#include "engine/core/ref.h"

namespace sl {
class Object;
}

namespace game {

class GameManager;
class PauseSettings;

// The options component's holder, shown from the level's start.
PauseSettings& buildPauseSettings(sl::Object& canvas);

// The pause panel (PauseDialoge): resume, restart and garage, the options
// (control mode, layout, tilt sensitivity, graphics, music), the cash
// balance, the free-cash offer and the rate, more-games and privacy links,
// with the offer and privacy panels above it. Also puts the balance on the
// level-failed panel, which must exist by then.
void buildPausePanel(sl::Object& canvas, GameManager& gm, sl::Ref<GameManager> ref, PauseSettings& ps);

}  // namespace game
