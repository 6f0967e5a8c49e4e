#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace sl {

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// A text label. Not a raycast target by default: a caption over a button
// must not take the button's touches.
class Label : public Graphic {
 public:
  Label() : Graphic(false) {}
  explicit Label(std::string text) : Graphic(false), text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // In reference-canvas pixels.
  int fontSize() const { return fontSize_; }
  void setFontSize(int size);
  TextAlign alignment() const { return alignment_; }
  void setAlignment(TextAlign align) { alignment_ = align; }

 private:
  std::string text_;
  int fontSize_ = 24;
  TextAlign alignment_ = TextAlign::MiddleCenter;
};

}  // namespace sl
