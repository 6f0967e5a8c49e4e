/*
 * Edits a field's text in whole UTF-8 code points and reports changes to the registered actions.
 * Typing, Backspace and setText end in changed(), which updates the label before the actions run.
 * setTextWithoutNotify and setCharacterLimit also cut the text and update the label, but run no
 * actions.
 */
#include "engine/ui/input_field.h"

#include "engine/core/log.h"
#include "engine/ui/label.h"

namespace sl {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the first `chars` code points of s (all of it if shorter).
size_t prefixBytes(const std::string& s, size_t chars) {
  // For "aé", three bytes long, a limit of 1 gives 1 and a limit of 2 gives 3, so the two bytes of
  // é are never split.
  size_t i = 0;
  for (size_t n = 0; i < s.size() && n < chars; ++n) {
    ++i;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
  }
  return i;
}

}  // namespace

// Works on copies, since an action may add actions or change the text. Returns false once an
// action has destroyed the field; no member may be touched after that.
bool InputField::run(const std::vector<Action>& actions) {
  const std::vector<Action> copy = actions;
  const std::string value = text_;
  Ref<InputField> self(this);
  for (const Action& a : copy) {
    if (a) a(value);
    if (!self) return false;
  }
  return true;
}

void InputField::cut() {
  if (characterLimit_ > 0) text_.resize(prefixBytes(text_, static_cast<size_t>(characterLimit_)));
}

void InputField::setTextWithoutNotify(std::string text) {
  text_ = std::move(text);
  cut();
  if (Label* l = textLabel_.get()) l->setText(text_);
}

void InputField::setText(std::string text) {
  const std::string before = text_;
  setTextWithoutNotify(std::move(text));
  if (text_ != before) changed();
}

void InputField::changed() {
  if (Label* l = textLabel_.get()) l->setText(text_);
  run(onValueChanged_);
}

void InputField::setCharacterLimit(int limit) {
  if (limit < 0) {
    log::warning("Character limit " + std::to_string(limit) + " of \"" + object().name() + "\" is negative; no limit");
    limit = 0;
  }
  characterLimit_ = limit;
  cut();
  if (Label* l = textLabel_.get()) l->setText(text_);
}

void InputField::setTextLabel(Label* label) {
  textLabel_ = label;
  if (label) label->setText(text_);
}

void InputField::type(std::string_view utf8) {
  if (!acceptsInput()) return;
  std::string add;
  for (char c : utf8) {
    // Bytes of multi-byte characters are 0x80 or higher, so they pass this filter.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) add += c;
  }
  if (add.empty()) return;
  const std::string before = text_;
  text_ += add;
  cut();
  // A field already at its limit ends up with the same text, and no action runs.
  if (text_ != before) changed();
}

void InputField::backspace() {
  if (!acceptsInput() || text_.empty()) return;
  size_t i = text_.size() - 1;
  while (i > 0 && isContinuation(static_cast<unsigned char>(text_[i]))) --i;
  text_.erase(i);
  changed();
}

void InputField::endEdit() {
  focused_ = false;
  run(onEndEdit_);
}

}  // namespace sl
