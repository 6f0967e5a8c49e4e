/*
 * Builds UI root objects sized to the reference canvas and guards the alpha of groups.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

namespace sl {

Object& Canvas::create(Engine& engine, std::string name, int sortOrder) {
  Object& root = engine.create(std::move(name));
  // Half of 1280x720 puts the root at (640, 360).
  root.setLocalPosition(glm::vec3(kReferenceSize * 0.5f, 0.0f));
  root.add<RectTransform>(kReferenceSize);
  root.add<Canvas>().setSortOrder(sortOrder);
  return root;
}

void CanvasGroup::setAlpha(float alpha) {
  // Checked first because clamp would let NaN through.
  if (!std::isfinite(alpha)) {
    log::warning("Canvas group alpha on \"" + object().name() + "\" is not a number; kept the old alpha");
    return;
  }
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

}  // namespace sl
