#pragma once

namespace sl {
class Engine;
}

namespace game {

// Registers the game's scenes, prefabs and persistent services with the
// engine. Called once at boot, before the first scene.
void registerGame(sl::Engine& engine);

// The scene the game starts in.
inline constexpr const char* kStartScene = "Splash";

}  // namespace game
