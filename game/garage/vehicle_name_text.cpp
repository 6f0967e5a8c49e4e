#include "game/garage/vehicle_name_text.h"

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/garage/vehicle_selection.h"

namespace game {

void VehicleNameText::update() {
  const VehicleSelection* vs = VehicleSelection::instance.get();
  const int i = vs ? vs->carindex : 0;
  if (label) label->setText(i >= 0 && static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : "");
  for (size_t k = 0; k < dots.size(); ++k) {
    if (dots[k]) dots[k]->setColor(static_cast<int>(k) == i ? dotOn : dotOff);
  }
}

}  // namespace game
