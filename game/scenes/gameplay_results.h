#pragma once

#include "engine/core/ref.h"

namespace sl {
class Object;
}

namespace game {

class GameManager;

// The level-complete and level-failed panels (hidden), the star display on
// the first and the completion bookkeeping of the scene.
void buildResultPanels(sl::Object& canvas, GameManager& gm, sl::Ref<GameManager> ref);

}  // namespace game
