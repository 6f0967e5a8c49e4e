#include "game/scenes/splash_scene.h"

#include "engine/core/engine.h"
#include "game/shell/loading_manager.h"
#include "game/shell/ui_kit.h"

namespace game {

// A bare screen with its loader until the real one is built.
void buildSplash(sl::Engine& engine) {
  sl::Object& canvas = ui::canvas(engine, "Canvas");
  ui::label(canvas, "Title", "Splash", {0, 0}, {800, 100}, 64, ui::kText);
  buildLoadingScreen(canvas, "loading", true);
}

}  // namespace game
