/*
 * Works out where UI objects lie on the canvas and creates children that carry a RectTransform.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/engine.h"

namespace sl {

UiRect RectTransform::canvasRect() const {
  const Object& o = object();
  const glm::vec3 p = o.position();
  const glm::vec3 s = o.lossyScale();
  // The absolute value keeps min at or below max when a scale is negative.
  const glm::vec2 extent = size_ * glm::abs(glm::vec2(s.x, s.y));
  UiRect r;
  // Position (640, 360), size 200x100 and a centred pivot give (540, 310) to (740, 410).
  r.min = glm::vec2(p.x, p.y) - pivot_ * extent;
  r.max = r.min + extent;
  return r;
}

RectTransform& RectTransform::of(Object& object) {
  if (auto* rt = object.get<RectTransform>()) return *rt;
  return object.add<RectTransform>();
}

Object& RectTransform::create(Object& parent, std::string name, glm::vec2 localPosition, glm::vec2 size) {
  Object& o = parent.engine().create(std::move(name), &parent);
  o.setLocalPosition(glm::vec3(localPosition, 0.0f));
  o.add<RectTransform>(size);
  return o;
}

}  // namespace sl
