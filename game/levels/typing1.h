#pragma once

#include <string>

#include "engine/core/component.h"

namespace sl {
class Label;
}

namespace game {

// A typewriter on a label: after a delay the label is cleared and the text
// appears one character (code point) at a time.
class Typing1 : public sl::Component {
 public:
  // Seconds between two characters (a scene setting).
  float letterPause = 0.03f;
  std::string message;

  // Stores msg and (re)starts typing it after startTime seconds of game
  // time; a typing still running is dropped, so two never interleave.
  void Typer(std::string msg, float startTime);

 private:
  sl::Seq TypeText(float startTime);
  sl::SeqHandle typing_;
};

}  // namespace game
