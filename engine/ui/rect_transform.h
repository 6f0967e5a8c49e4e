#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

// An axis-aligned rectangle in reference-canvas coordinates (1280x720,
// origin top left, y down).
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  // Half-open, so two widgets that share an edge never both take a touch.
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// Size and pivot of a UI object. The object's position is its pivot point in
// canvas space: local positions are relative to the parent's pivot, which is
// the parent's rect centre with the default pivot (0.5, 0.5). Scale comes from
// the transform, so a punch-scale on a dialog scales its children with it.
// Rotation is ignored when placing the rect.
class RectTransform : public Component {
 public:
  RectTransform() = default;
  explicit RectTransform(glm::vec2 size, glm::vec2 pivot = glm::vec2(0.5f)) : size_(size), pivot_(pivot) {}

  const glm::vec2& size() const { return size_; }
  void setSize(glm::vec2 size) { size_ = glm::max(size, glm::vec2(0.0f)); }
  // (0, 0) is the top-left corner, (1, 1) the bottom-right one.
  const glm::vec2& pivot() const { return pivot_; }
  void setPivot(glm::vec2 pivot) { pivot_ = pivot; }

  // Where the object sits on the canvas, scale included.
  UiRect canvasRect() const;

  // The object's RectTransform, added when it has none.
  static RectTransform& of(Object& object);
  // A child UI object at a local position, with a size.
  static Object& create(Object& parent, std::string name, glm::vec2 localPosition, glm::vec2 size);

 private:
  glm::vec2 size_{100.0f, 100.0f};
  glm::vec2 pivot_{0.5f, 0.5f};
};

}  // namespace sl
