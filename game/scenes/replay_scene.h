#pragma once

#include "game/ghost/replay_choice.h"

namespace sl {
class Engine;
}

namespace game {

// The replay viewer's scene: a level's course and its best run, nothing else.
void buildGhostReplay(sl::Engine& engine);

}  // namespace game
