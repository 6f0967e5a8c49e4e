/*
 * Validates a graphic's own colour and combines it with the fades above it for drawing.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace sl {

void Graphic::setColor(const glm::vec4& color) {
  if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) || !std::isfinite(color.a)) {
    log::warning("Colour of \"" + object().name() + "\" is not a number; kept the old one");
    return;
  }
  color_ = glm::vec4(color.r, color.g, color.b, std::clamp(color.a, 0.0f, 1.0f));
}

// Shares setColor's finite check and clamping.
void Graphic::setAlpha(float alpha) { setColor(glm::vec4(glm::vec3(color_), alpha)); }

glm::vec4 Graphic::drawColor() const {
  glm::vec4 c = color_;
  // Starts at the graphic's own object, so a group there counts too. Alpha 1 under groups of 0.5
  // and 0.4 draws at 0.2.
  for (const Object* o = &object(); o; o = o->parent()) {
    for (size_t i = 0; i < o->componentCount(); ++i) {
      if (auto* g = dynamic_cast<const CanvasGroup*>(o->component(i))) c.a *= g->alpha();
    }
  }
  return c;
}

}  // namespace sl
