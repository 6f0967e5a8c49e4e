#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

// Something a renderer draws on the canvas: a colour with alpha, and whether
// it takes touches. Needs a RectTransform on its object to be hit.
class Graphic : public Component {
 public:
  const glm::vec4& color() const { return color_; }
  // Alpha is clamped to 0..1; a colour with a non-number is refused.
  void setColor(const glm::vec4& color);
  float alpha() const { return color_.a; }
  void setAlpha(float alpha);

  // A raycast target takes the touches that land on it, so an opaque panel
  // blocks what is under it.
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

  // The colour with every CanvasGroup alpha above it multiplied in.
  glm::vec4 drawColor() const;

 protected:
  explicit Graphic(bool raycastTarget) : raycastTarget_(raycastTarget) {}

 private:
  glm::vec4 color_{1.0f};
  bool raycastTarget_;
};

}  // namespace sl
