#include "game/levels/typing1.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"

namespace game {
namespace {

// Length of the UTF-8 sequence that starts with byte c (1 for a stray byte,
// so broken text still advances).
size_t sequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

void Typing1::Typer(std::string msg, float startTime) {
  message = std::move(msg);
  stopSequence(typing_);
  if (!isActiveAndEnabled()) return;  // a hidden label types nothing
  typing_ = startSequence(TypeText(startTime));
}

sl::Seq Typing1::TypeText(float startTime) {
  co_await sl::waitSeconds(startTime);
  sl::Ref<sl::Label> label = object().get<sl::Label>();
  if (!label) {
    sl::log::error("Typing1 on " + object().name() + " has no label to type into");
    co_return;
  }
  const std::string text = message;
  label->setText("");
  size_t shown = 0;
  while (shown < text.size() && label) {
    shown = std::min(text.size(), shown + sequenceLength(static_cast<unsigned char>(text[shown])));
    label->setText(text.substr(0, shown));
    co_await sl::waitSeconds(letterPause);
  }
}

}  // namespace game
