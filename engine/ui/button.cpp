#include "engine/ui/button.h"

#include <string>

#include "engine/core/log.h"

namespace sl {

void Button::clearActions() {
  onPress_.clear();
  onRelease_.clear();
  onClick_.clear();
}

bool Button::run(const std::vector<Action>& actions) {
  // A copy: an action may add actions, clear the lists or destroy us.
  const std::vector<Action> copy = actions;
  Ref<Button> self(this);
  for (const Action& a : copy) {
    if (a) a();
    if (!self) return false;
  }
  return true;
}

bool Button::refuse(const char* what) const {
  const char* why = !isActiveAndEnabled() ? "hidden or disabled" : "not interactable";
  log::warning(std::string("Button \"") + object().name() + "\" not " + what + ": " + why);
  return false;
}

bool Button::press() {
  if (!acceptsInput()) return refuse("pressed");
  pressed_ = true;
  run(onPress_);
  return true;
}

bool Button::release() {
  if (!pressed_) return false;
  pressed_ = false;
  run(onRelease_);
  return true;
}

bool Button::click() {
  if (!acceptsInput()) return refuse("clicked");
  run(onClick_);
  return true;
}

bool Button::activate() {
  Ref<Button> self(this);
  if (!press()) return false;
  if (!self) return true;
  release();
  if (!self || !acceptsInput()) return true;
  click();
  return true;
}

void Button::onDisable() {
  // A hidden button is not held any more; no release actions, since hiding
  // also happens at teardown when their targets may be gone.
  pressed_ = false;
}

void Button::pointerDown(glm::vec2) { press(); }

void Button::pointerUp(glm::vec2, bool over) {
  Ref<Button> self(this);
  release();
  if (self && over && acceptsInput()) click();
}

void Button::pointerCancel() { release(); }

}  // namespace sl
