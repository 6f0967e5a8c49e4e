#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace sl {

enum class FillMethod { None, Horizontal, Radial360 };
// Horizontal fills grow from Left or Right; radial ones start at Top, Right,
// Bottom or Left and sweep clockwise or not.
enum class FillOrigin { Left, Right, Top, Bottom };

// A picture (a texture key, drawn later by the renderer) tinted by its
// colour, optionally only partly filled. A raycast target by default.
class Image : public Graphic {
 public:
  Image() : Graphic(true) {}
  explicit Image(std::string picture) : Graphic(true), picture_(std::move(picture)) {}

  const std::string& picture() const { return picture_; }
  void setPicture(std::string picture) { picture_ = std::move(picture); }

  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod method) { fillMethod_ = method; }
  FillOrigin fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(FillOrigin origin) { fillOrigin_ = origin; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }

  // Always within 0..1: a value outside is clamped, a non-number refused.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);

 private:
  std::string picture_;
  FillMethod fillMethod_ = FillMethod::None;
  FillOrigin fillOrigin_ = FillOrigin::Left;
  bool fillClockwise_ = true;
  float fillAmount_ = 1.0f;
};

}  // namespace sl
