#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

// The screen-space canvas: UI lives in a 1280x720 reference space (origin top
// left, y down) that the renderer scales to the window. A Canvas on a root
// marks a UI tree; canvases with a higher sort order are drawn over, and take
// touches before, those with a lower one. Objects under no canvas count as
// sort order 0.
class Canvas : public Component {
 public:
  static constexpr glm::vec2 kReferenceSize{1280.0f, 720.0f};

  int sortOrder() const { return sortOrder_; }
  void setSortOrder(int order) { sortOrder_ = order; }

  // A root covering the reference canvas: positioned at its centre, so a
  // child at local (0, 0) is centred on screen.
  static Object& create(Engine& engine, std::string name, int sortOrder = 0);

 private:
  int sortOrder_ = 0;
};

// Fades a whole subtree: a renderer multiplies every graphic's alpha by the
// alpha of each group above it (see Graphic::drawColor).
class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void setAlpha(float alpha);

 private:
  float alpha_ = 1.0f;
};

}  // namespace sl
