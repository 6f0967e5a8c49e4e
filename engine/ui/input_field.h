#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"

namespace sl {

// A one-line text entry. A tap focuses it (through the UI system); while
// focused it takes typed text and Backspace, and Return, a tap elsewhere or
// hiding it ends the edit.
class InputField : public Selectable {
 public:
  using Action = std::function<void(const std::string&)>;

  const std::string& text() const { return text_; }
  // Cut to the character limit; the value-changed actions run on a change.
  void setText(std::string text);
  void setTextWithoutNotify(std::string text);

  // In characters (UTF-8 code points); 0 means no limit.
  int characterLimit() const { return characterLimit_; }
  void setCharacterLimit(int limit);

  void addOnValueChanged(Action action) { onValueChanged_.push_back(std::move(action)); }
  void addOnEndEdit(Action action) { onEndEdit_.push_back(std::move(action)); }

  // The label that shows the text; kept in step with it.
  void setTextLabel(Label* label);
  Label* textLabel() const { return textLabel_.get(); }

  bool focused() const { return focused_; }

  // Editing, as the UI system drives it for the focused field. Control
  // characters are dropped; nothing happens unless the field accepts input.
  void type(std::string_view utf8);
  void backspace();

 private:
  friend class UiSystem;
  void setFocused(bool on) { focused_ = on; }
  void endEdit();
  void changed();
  void cut();
  bool run(const std::vector<Action>& actions);

  std::string text_;
  int characterLimit_ = 0;
  bool focused_ = false;
  Ref<Label> textLabel_;
  std::vector<Action> onValueChanged_, onEndEdit_;
};

}  // namespace sl
