#pragma once

#include <functional>
#include <vector>

#include "engine/ui/selectable.h"

namespace sl {

// A button: press, release and click action lists, each run in the order the
// actions were added. A touch presses it when it lands, releases it when it
// lifts or slides off, and clicks it when it lifts over it. The pressed state
// is what the touch driving buttons are read by, every frame.
class Button : public Selectable {
 public:
  using Action = std::function<void()>;

  void addOnPress(Action action) { onPress_.push_back(std::move(action)); }
  void addOnRelease(Action action) { onRelease_.push_back(std::move(action)); }
  void addOnClick(Action action) { onClick_.push_back(std::move(action)); }
  void clearActions();

  bool pressed() const { return pressed_; }

  // Direct operations. press and click need the button shown and
  // interactable (false and a log line otherwise); release runs whenever the
  // button is pressed, so a held button can always let go.
  bool press();
  bool release();
  bool click();
  // A click landing on it: press, release, click, as a tap would. Stops
  // early when an action hides, disables or destroys the button.
  bool activate();

  void onDisable() override;

 protected:
  void pointerDown(glm::vec2 p) override;
  void pointerUp(glm::vec2 p, bool over) override;
  void pointerCancel() override;

 private:
  // False when the button was destroyed by one of the actions.
  bool run(const std::vector<Action>& actions);
  bool refuse(const char* what) const;

  std::vector<Action> onPress_, onRelease_, onClick_;
  bool pressed_ = false;
};

}  // namespace sl
