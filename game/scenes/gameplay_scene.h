#pragma once

namespace sl {
class Engine;
}

namespace game {

inline constexpr const char* kGamePlayScene = "GamePlay";

// Builds the "GamePlay" scene: the level manager with every course of the
// catalogue (hidden), cameras, the driving screen and its panels.
void buildGamePlay(sl::Engine& engine);

}  // namespace game
