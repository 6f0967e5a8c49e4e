#pragma once

namespace sl {
class Engine;
}

namespace game {

// Builds the "Splash" scene.
void buildSplash(sl::Engine& engine);

}  // namespace game
