#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/ref.h"

namespace sl {
class Object;
}

namespace game {

class GameManager;
class RaceSplits;

// A button whose click runs an operation of the level manager, while there
// is one; the GamePlay scene's buttons are all made this way.
sl::Object& opButton(sl::Object& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
                     glm::vec2 size, glm::vec4 color, sl::Ref<GameManager> gm, std::function<void(GameManager&)> op);

// The level-complete and level-failed panels (hidden), the star display on
// the first and the completion bookkeeping of the scene.
void buildResultPanels(sl::Object& canvas, GameManager& gm, sl::Ref<GameManager> ref);
// The splits table beside the level-complete panel, which `race` fills.
void buildSplitTable(GameManager& gm, RaceSplits& race);

}  // namespace game
