#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace sl {

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// What a text longer than its box does: wrap at the box's width and shrink
// (to about 60 %) until it fits, or stay on one line and end in "…" once a
// slight shrink is not enough (names).
enum class TextOverflow { Shrink, Ellipsis };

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
  TextOverflow overflow() const { return overflow_; }
  void setOverflow(TextOverflow o) { overflow_ = o; }

 private:
  std::string text_;
  int fontSize_ = 24;
  TextAlign alignment_ = TextAlign::MiddleCenter;
  TextOverflow overflow_ = TextOverflow::Shrink;
};

}  // namespace sl
