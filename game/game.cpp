#include "game/game.h"

#include "engine/core/engine.h"
#include "game/ads/ads_loader.h"
#include "game/scenes/gameplay_scene.h"
#include "game/scenes/garage_scene.h"
#include "game/scenes/level_selection_scene.h"
#include "game/scenes/replay_scene.h"
#include "game/scenes/splash_scene.h"

namespace game {

void registerGame(sl::Engine& engine) {
  // Persistent services first, so that a start in any scene finds them.
  createAdServices(engine);

  engine.scenes().registerScene(kStartScene, buildSplash);
  engine.scenes().registerScene("Garage", buildGarage);
  engine.scenes().registerScene("LevelSelection", buildLevelSelection);
  engine.scenes().registerScene(kGamePlayScene, buildGamePlay);
  engine.scenes().registerScene(kReplayScene, buildGhostReplay);
}

}  // namespace game
