/*
 * Checks the pure curve functions behind the tweens, without an engine. A table pins chosen points
 * of the easing curves, while dense sampling of the spring and punch curves checks their overall
 * shape: how far they swing and where they come to rest.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/ease.h"

namespace {

struct EaseCase {
  sl::Ease curve;
  float t;
  float expected;
};

TEST(TweenEase, CurvesAtKeyPoints) {
  // For example, sine in-out at 0.25 is (1 - cos(45°)) / 2 = 0.146447. The last row uses times
  // outside 0 to 1, which must clamp to the curve's ends.
  const EaseCase cases[] = {
      {sl::Ease::Linear, 0.0f, 0.0f},      {sl::Ease::Linear, 0.25f, 0.25f},
      {sl::Ease::Linear, 0.5f, 0.5f},      {sl::Ease::Linear, 1.0f, 1.0f},
      {sl::Ease::SineInOut, 0.0f, 0.0f},   {sl::Ease::SineInOut, 0.25f, 0.146447f},
      {sl::Ease::SineInOut, 0.5f, 0.5f},   {sl::Ease::SineInOut, 1.0f, 1.0f},
      {sl::Ease::Spring, 0.0f, 0.0f},      {sl::Ease::Spring, 0.25f, 0.66334f},
      {sl::Ease::Spring, 0.5f, 1.05102f},  {sl::Ease::Spring, 0.75f, 0.98635f},
      {sl::Ease::Spring, 1.0f, 1.0f},      {sl::Ease::QuadOut, 0.5f, 0.75f},
      {sl::Ease::SineIn, 1.0f, 1.0f},      {sl::Ease::SineOut, 1.0f, 1.0f},
      {sl::Ease::Linear, -1.0f, 0.0f},     {sl::Ease::Spring, 2.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(sl::ease(c.curve, c.t), c.expected, 1e-4f) << "curve " << static_cast<int>(c.curve) << " t " << c.t;
  }
}

TEST(TweenEase, SpringOvershootsThenSettles) {
  float peak = 0.0f;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, sl::ease(sl::Ease::Spring, static_cast<float>(i) / 100.0f));
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(peak, 1.15f);
  // Exact, unlike the table's tolerance: a tween has to finish on its end value.
  EXPECT_EQ(sl::ease(sl::Ease::Spring, 1.0f), 1.0f);
}

TEST(TweenEase, PunchSwingsOutFirstAndEndsAtRest) {
  float peak = -1.0f, trough = 1.0f;
  int firstPeakStep = -1;
  for (int i = 0; i <= 1000; ++i) {
    const float v = sl::punchCurve(static_cast<float>(i) / 1000.0f);
    // The strict comparison keeps the first step that reaches the peak; step 250 is a quarter of
    // the way through.
    if (v > peak) {
      peak = v;
      firstPeakStep = i;
    }
    trough = std::min(trough, v);
  }
  EXPECT_EQ(sl::punchCurve(0.0f), 0.0f);
  EXPECT_EQ(sl::punchCurve(1.0f), 0.0f);
  EXPECT_NEAR(peak, 1.0f, 1e-3f);
  EXPECT_LT(firstPeakStep, 250);  // the big swing comes first
  EXPECT_LT(trough, -0.2f);
}

}  // namespace
