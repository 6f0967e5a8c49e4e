/*
 * Passes colour and texture changes to the paint material; without one they are ignored.
 */
#include "game/prefabs/vehicle_look.h"

namespace game {

void VehicleLook::setColor(const glm::vec4& color) {
  if (paint) paint->setColor(color);
}

void VehicleLook::setTexture(const std::string& texture) {
  if (paint) paint->setTexture(texture);
}

}  // namespace game
