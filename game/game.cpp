#include "game/game.h"

#include "engine/core/engine.h"

namespace game {

void registerGame(sl::Engine& engine) {
  // Placeholder scene until the splash screen lands: an empty root, so the
  // game boots and runs headless.
  engine.scenes().registerScene(kStartScene, [](sl::Engine& e) { e.create("SplashRoot"); });
}

}  // namespace game
