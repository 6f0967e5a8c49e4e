#include "game/gameplay/instantiate_game_play.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace game {

void InstantiateGamePlay::awake() {
  if (gameplay.empty()) {
    sl::log::warning("InstantiateGamePlay: no template to spawn on " + object().name());
    return;
  }
  // A template's own pose is the origin: spawn leaves it there.
  engine().spawn(gameplay);
}

}  // namespace game
