#include "game/game.h"

#include "engine/core/engine.h"
#include "game/ads/ads_loader.h"

namespace game {

void registerGame(sl::Engine& engine) {
  // Persistent services first, so that a start in any scene finds them.
  createAdServices(engine);

  // Placeholder scene until the splash screen lands: an empty root, so the
  // game boots and runs headless.
  engine.scenes().registerScene(kStartScene, [](sl::Engine& e) { e.create("SplashRoot"); });
}

}  // namespace game
