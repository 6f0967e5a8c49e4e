#pragma once

#include <functional>
#include <vector>

#include "engine/ui/selectable.h"

namespace sl {

// A horizontal slider, 0 at the left edge of its rect and 1 at the right.
// A touch sets the value where it lands and drags it, also beyond the rect.
class Slider : public Selectable {
 public:
  using Action = std::function<void(float)>;

  float value() const { return value_; }
  // Clamped to 0..1 (a non-number is refused); the value-changed actions run,
  // in the order added, when the value actually changes.
  void setValue(float value);
  void setValueWithoutNotify(float value);
  void addOnValueChanged(Action action) { onValueChanged_.push_back(std::move(action)); }

 protected:
  void pointerDown(glm::vec2 p) override;
  void pointerDrag(glm::vec2 p) override;
  bool keepsPointerOffWidget() const override { return true; }

 private:
  bool assign(float value);
  void setFromPointer(glm::vec2 p);

  float value_ = 0.0f;
  std::vector<Action> onValueChanged_;
};

}  // namespace sl
