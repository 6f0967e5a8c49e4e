#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>

namespace sl {
namespace {

constexpr float kPi = 3.14159265358979f;

// Two full swings under a (1 - t)^2 envelope, before normalising.
float rawPunch(float t) { return std::sin(4.0f * kPi * t) * (1.0f - t) * (1.0f - t); }

float punchPeak() {
  static const float peak = [] {
    float best = 0.0f;
    for (int i = 0; i <= 1000; ++i) best = std::max(best, rawPunch(static_cast<float>(i) / 1000.0f));
    return best;
  }();
  return peak;
}

}  // namespace

float ease(Ease curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    case Ease::Linear: return t;
    case Ease::SineIn: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::SineOut: return std::sin(t * kPi * 0.5f);
    case Ease::SineInOut: return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::QuadIn: return t * t;
    case Ease::QuadOut: return t * (2.0f - t);
    case Ease::QuadInOut: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::Spring: {
      // A sine whose frequency rises with t, damped by (1 - t)^2.2, added to
      // t and scaled by a factor that falls from 2.2 to 1: a quick overshoot
      // past 1 that settles exactly on 1.
      const float wobble = std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f);
      return (wobble + t) * (1.0f + 1.2f * (1.0f - t));
    }
  }
  return t;
}

float punchCurve(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (t >= 1.0f) return 0.0f;
  return rawPunch(t) / punchPeak();
}

}  // namespace sl
