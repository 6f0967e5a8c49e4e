/*
 * Recolours the ghost car's listed materials for an overlap, skipping null entries.
 */
#include "game/ghost/tyers.h"

namespace game {

void Tyers::showOverlap(bool overlapping) {
  const glm::vec4& c = overlapping ? NewColor : OldColor;
  for (const sl::MaterialPtr& m : CarMaterials) {
    if (m) m->setColor(c);
  }
}

}  // namespace game
