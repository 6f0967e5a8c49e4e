#pragma once

#include <string>

namespace sl {
class Engine;
}

namespace game {

class GameManager;

// The level catalogue with every course (hidden, built when first shown)
// and the vehicle templates.
void buildGamePlayContent(sl::Engine& engine, GameManager& gm);

// The store's app-page address, up to "details?id=".
std::string gameplayStoreAppPage();

}  // namespace game
