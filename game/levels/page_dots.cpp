/*
 * Compares each dot's index with the level list's count every frame, enlarging and colouring the
 * match and resetting the rest, so paging needs no notification.
 */
#include "game/levels/page_dots.h"

#include "engine/ui/image.h"
#include "game/levels/level_selection.h"
#include "game/shell/ui_kit.h"

namespace game {

void PageDots::update() {
  if (!levels) return;
  for (size_t i = 0; i < dots.size(); ++i) {
    sl::Object* dot = dots[i].get();
    if (!dot) continue;
    const bool lit = static_cast<int>(i) == levels->count;
    if (auto* img = dot->get<sl::Image>()) img->setColor(lit ? ui::kAccent : ui::kPanelLight);
    dot->setLocalScale(glm::vec3(lit ? 1.3f : 1.0f));
  }
}

}  // namespace game
