/*
 * Turns touches and calls into a value and tells the actions when it changes. Both pointer events
 * go through setFromPointer() to setValue(), where assign() decides whether there is anything to
 * report.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

namespace sl {

bool Slider::assign(float value) {
  if (!std::isfinite(value)) {
    log::warning("Slider \"" + object().name() + "\" value is not a number; kept the old value");
    return false;
  }
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == value_) return false;
  value_ = value;
  return true;
}

void Slider::setValueWithoutNotify(float value) { assign(value); }

void Slider::setValue(float value) {
  if (!assign(value)) return;
  // An action may add others or destroy the slider, hence the copies and the check of self.
  const std::vector<Action> copy = onValueChanged_;
  Ref<Slider> self(this);
  const float v = value_;
  for (const Action& a : copy) {
    if (a) a(v);
    if (!self) return;
  }
}

void Slider::setFromPointer(glm::vec2 p) {
  auto* rt = object().get<RectTransform>();
  if (!rt) return;
  const UiRect r = rt->canvasRect();
  const float width = r.max.x - r.min.x;
  if (width <= 0.0f) return;
  // On a rect from x 100 to 300, a touch at 150 gives 0.25; one at 350 gives 1.25, which assign()
  // clamps to 1.
  setValue((p.x - r.min.x) / width);
}

void Slider::pointerDown(glm::vec2 p) { setFromPointer(p); }
void Slider::pointerDrag(glm::vec2 p) { setFromPointer(p); }

}  // namespace sl
