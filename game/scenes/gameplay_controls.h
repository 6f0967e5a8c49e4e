#pragma once

#include "engine/core/ref.h"

namespace sl {
class Object;
}

namespace game {

class GameManager;
class PauseSettings;

// The driving screen's controls (AllControls): a left-hand and a right-hand
// layout of gas, brake, steer buttons and steering wheel, the nitro, view and
// reset buttons and the touch controls, wired to the level manager and to
// the pause menu's options.
void buildDrivingControls(sl::Object& canvas, GameManager& gm, sl::Ref<GameManager> ref, PauseSettings& ps);

}  // namespace game
