#pragma once

namespace sl {

// Easing curves: each maps 0 to 0 and 1 to 1. Spring overshoots and settles.
enum class Ease {
  Linear,
  SineIn,
  SineOut,
  SineInOut,
  QuadIn,
  QuadOut,
  QuadInOut,
  Spring,
};

// t is clamped to 0..1.
float ease(Ease curve, float t);

// The shape of a punch: starts and ends at 0, first swing reaches +1, then
// decaying swings around 0.
float punchCurve(float t);

}  // namespace sl
