/*
 * Keeps a label and a row of dots in step with the vehicle selection, remembering the last index
 * and language revision so that unchanged text is not set again.
 */
#include "game/garage/vehicle_name_text.h"

#include "engine/platform/localization.h"

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/garage/vehicle_selection.h"

namespace game {

namespace {
// Lives as long as the program, so update() can bind a reference to it when the index has no name.
const std::string kNone;
}  // namespace

void VehicleNameText::update() {
  const VehicleSelection* vs = VehicleSelection::instance.get();
  // Without a selection controller the first vehicle counts as the one on display.
  const int i = vs ? vs->carindex : 0;
  if (label) {
    // Names are string-table keys where the table has them, so a language
    // switch shows at once.
    const std::string& name = i >= 0 && static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : kNone;
    const sl::Localization& loc = sl::Localization::of(engine());
    if (loc.hasKey(name)) {
      if (loc.revision() != revision_ || shown_ != i || label->text().empty()) label->setText(loc.text(name));
    } else if (label->text() != name) {
      label->setText(name);
    }
    revision_ = loc.revision();
    shown_ = i;
  }
  for (size_t k = 0; k < dots.size(); ++k) {
    if (dots[k]) dots[k]->setColor(static_cast<int>(k) == i ? dotOn : dotOff);
  }
}

}  // namespace game
