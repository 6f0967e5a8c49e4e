#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

class UiSystem;

// A widget that handles touches: the UI system finds the nearest one above
// the graphic a touch lands on. A non-interactable one still takes the touch
// (nothing under it gets it) but does nothing with it.
class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // Shown, enabled and interactable: what a touch or a direct press needs.
  bool acceptsInput() const { return isActiveAndEnabled() && interactable_; }

 protected:
  friend class UiSystem;
  // The first touch lands on it.
  virtual void pointerDown(glm::vec2 /*p*/) {}
  // A holding touch moved (sent for every touch that holds it).
  virtual void pointerDrag(glm::vec2 /*p*/) {}
  // The last holding touch lifted; over: on this widget still.
  virtual void pointerUp(glm::vec2 /*p*/, bool /*over*/) {}
  // The last holding touch left it without a click (moved off, cancelled).
  virtual void pointerCancel() {}
  // Whether a touch keeps holding it after moving off it (a slider's drag).
  virtual bool keepsPointerOffWidget() const { return false; }

 private:
  bool interactable_ = true;
};

}  // namespace sl
