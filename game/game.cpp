#include "game/game.h"

#include "engine/core/engine.h"
#include "engine/render/quality.h"
#include "game/ads/ads_loader.h"
#include "game/scenes/gameplay_scene.h"
#include "game/scenes/garage_scene.h"
#include "game/scenes/level_selection_scene.h"
#include "game/scenes/replay_scene.h"
#include "game/scenes/splash_scene.h"

namespace game {
namespace {

// Menus drop to a lower frame rate once the player leaves them alone a
// while (the showroom still turns smoothly at it); driving never does.
sl::SceneManager::Builder withIdleFrameRate(int fps, void (*build)(sl::Engine&)) {
  return [fps, build](sl::Engine& e) {
    sl::screen::setIdleFrameRate(fps);
    build(e);
  };
}

}  // namespace

void registerGame(sl::Engine& engine) {
  // Persistent services first, so that a start in any scene finds them.
  createAdServices(engine);

  engine.scenes().registerScene(kStartScene, withIdleFrameRate(0, buildSplash));
  engine.scenes().registerScene("Garage", withIdleFrameRate(kMenuIdleFps, buildGarage));
  engine.scenes().registerScene("LevelSelection", withIdleFrameRate(kMenuIdleFps, buildLevelSelection));
  engine.scenes().registerScene(kGamePlayScene, withIdleFrameRate(0, buildGamePlay));
  engine.scenes().registerScene(kReplayScene, withIdleFrameRate(0, buildGhostReplay));
}

}  // namespace game
