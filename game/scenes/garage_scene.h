#pragma once

namespace sl {
class Engine;
}

namespace game {

// Builds the "Garage" scene.
void buildGarage(sl::Engine& engine);

}  // namespace game
