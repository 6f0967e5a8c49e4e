#include "engine/render/resolution_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kBudget = 1000.0 / 60.0;

// Frames of a fixed cost; returns the scale after each.
std::vector<float> feed(sl::ResolutionScaler& s, int frames, double ms) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) out.push_back(s.feed(ms));
  return out;
}

// Frames whose cost follows the scale they are drawn at.
template <typename Cost>
std::vector<float> feedCost(sl::ResolutionScaler& s, int frames, Cost cost) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) out.push_back(s.feed(cost(s.scale())));
  return out;
}

int changes(const std::vector<float>& scales) {
  int n = 0;
  for (size_t i = 1; i < scales.size(); ++i) n += scales[i] != scales[i - 1];
  return n;
}

TEST(ResolutionScaler, StepsDownUnderASustainedOverrunToTheFloorAndBackUpWithRoom) {
  sl::ResolutionScaler s;
  s.configure(kBudget, 0.6f);
  // One slow frame is no reason.
  feed(s, 200, 10.0);
  s.feed(80.0);
  EXPECT_EQ(feed(s, 100, 10.0).back(), 1.0f);

  // Overrun: a step once a quarter of the window runs late, then one per
  // window of frames drawn at the new scale, never below the floor.
  auto over = feedCost(s, 600, [](float sc) { return 10.0 + 25.0 * sc * sc; });
  EXPECT_EQ(over[sl::ResolutionScaler::kWindow / 4 - 2], 1.0f);
  EXPECT_FLOAT_EQ(over[sl::ResolutionScaler::kWindow / 4 + 1], 0.9f);
  EXPECT_FLOAT_EQ(over[sl::ResolutionScaler::kWindow + sl::ResolutionScaler::kWindow / 4 - 2], 0.9f);
  EXPECT_FLOAT_EQ(over.back(), 0.6f);
  EXPECT_EQ(changes(over), 4);

  // Plenty of room: back to full scale once the bar on the scales it left is over.
  auto room = feed(s, 3000, 4.0);
  EXPECT_EQ(room.back(), 1.0f);
  EXPECT_EQ(changes(room), 4);

  // A floor set above the current scale lifts it; reset is full scale.
  feedCost(s, 200, [](float sc) { return 10.0 + 25.0 * sc * sc; });
  s.configure(kBudget, 0.8f);
  EXPECT_FLOAT_EQ(s.scale(), 0.8f);
  s.reset();
  EXPECT_EQ(s.scale(), 1.0f);

  // Where any scaled view costs a fixed pass more, the first step goes
  // further down, and the way back up leaves out the scales it skipped.
  {
    sl::ResolutionScaler wide;
    wide.configure(kBudget, 0.6f, 0.2f);
    const auto cost = [](float sc) { return sc < 1.0f ? 4.0 + 18.0 * sc * sc : 20.0; };
    auto down = feedCost(wide, 400, cost);
    EXPECT_EQ(down[sl::ResolutionScaler::kWindow - 2], 1.0f);
    EXPECT_FLOAT_EQ(down[sl::ResolutionScaler::kWindow], 0.8f);
    EXPECT_EQ(std::count(down.begin(), down.end(), 0.9f), 0);
    EXPECT_FLOAT_EQ(down.back(), 0.8f) << "the step paid and the frames fit";
    auto up = feed(wide, 3000, 4.0);
    EXPECT_EQ(up.back(), 1.0f);
    EXPECT_EQ(std::count(up.begin(), up.end(), 0.9f), 0);
  }
}

// Where a smaller view is no cheaper (a software rasteriser's upscale pass
// costs as much as the pixels it saves, or more), the scale goes back to
// where it was and tries again ever more rarely, never settling lower.
TEST(ResolutionScaler, AStepDownThatDoesNotPayIsUndoneAndTriedEverMoreRarely) {
  struct Case {
    const char* what;
    double full, scaled;
  };
  const Case cases[] = {{"the upscale costs more", 25.0, 34.0}, {"no cheaper", 25.0, 25.0}, {"barely cheaper", 25.0, 24.5}};
  for (const Case& c : cases) {
    sl::ResolutionScaler s;
    s.configure(kBudget, 0.6f);
    auto scales = feedCost(s, 60 * 600, [&c](float sc) { return sc < 1.0f ? c.scaled : c.full; });
    int atFull = 0;
    for (float sc : scales) atFull += sc == 1.0f;
    // Tried after 0, 1, 3 and 7 minutes: each try is one step down and back.
    EXPECT_EQ(changes(scales), 8) << c.what;
    EXPECT_GT(atFull, static_cast<int>(scales.size()) * 99 / 100) << c.what;
    EXPECT_EQ(scales.back(), 1.0f) << c.what;
    EXPECT_GE(*std::min_element(scales.begin(), scales.end()), 0.9f) << c.what;
  }
  // Once a step pays again (the load changed), it is taken as before.
  sl::ResolutionScaler s;
  s.configure(kBudget, 0.6f);
  feedCost(s, 200, [](float sc) { return sc < 1.0f ? 30.0 : 25.0; });
  EXPECT_EQ(s.scale(), 1.0f);
  auto paying = feedCost(s, 60 * 70, [](float sc) { return 5.0 + 20.0 * sc * sc; });
  EXPECT_FLOAT_EQ(paying.back(), 0.7f);
}

// A load right on the budget, with noise: the cost grows with the pixels,
// so one scale is just over and the next just under. It settles there
// instead of swinging between the two.
TEST(ResolutionScaler, ANoisyLoadAroundTheBudgetSettlesWithoutOscillating) {
  struct Case {
    double fixedMs, pixelMs, noise;
  };
  const Case cases[] = {
      {4.0, 13.5, 0.10},   // about the budget at 0.9
      {2.0, 20.0, 0.20},   // at 0.85 or so, noisier
      {6.0, 11.0, 0.05},   // near the budget at full scale
  };
  for (const Case& c : cases) {
    sl::ResolutionScaler s;
    s.configure(kBudget, 0.6f);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(1.0, c.noise);
    std::vector<float> scales;
    for (int i = 0; i < 60 * 600; ++i) {  // ten minutes
      const double sc = s.scale();
      scales.push_back(s.feed((c.fixedMs + c.pixelMs * sc * sc) * std::max(0.2, noise(rng))));
    }
    int reversals = 0, last = 0;
    for (size_t i = 1; i < scales.size(); ++i) {
      const int dir = scales[i] > scales[i - 1] ? 1 : scales[i] < scales[i - 1] ? -1 : 0;
      if (dir != 0 && last != 0 && dir != last) ++reversals;
      if (dir != 0) last = dir;
    }
    // A few probes up early on, then the bar grows until it stays put.
    EXPECT_LE(changes(scales), 12) << c.pixelMs;
    EXPECT_LE(reversals, 10) << c.pixelMs;
    const std::vector<float> lastMinutes(scales.end() - 60 * 240, scales.end());
    EXPECT_LE(changes(lastMinutes), 2) << c.pixelMs;
  }
}

}  // namespace
