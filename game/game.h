#pragma once

namespace sl {
class Engine;
}

namespace game {

// Registers the game's scenes, prefabs and persistent services with the
// engine. Called once at boot, before the first scene.
void registerGame(sl::Engine& engine);

// The frame rate a menu drops to once the player leaves it alone a while.
inline constexpr int kMenuIdleFps = 30;

// The scene the game starts in.
inline constexpr const char* kStartScene = "Splash";

}  // namespace game
