#pragma once

namespace sl {
class Engine;
}

namespace game {

// Builds the "LevelSelection" scene.
void buildLevelSelection(sl::Engine& engine);

}  // namespace game
