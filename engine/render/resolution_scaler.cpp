#include "engine/render/resolution_scaler.h"

#include <algorithm>
#include <cmath>

namespace sl {

namespace {
// A step down bars the scale it left for this many frames at first (5 s),
// doubling each time it has to step down again soon after, up to 2 minutes.
constexpr int kFirstBar = 300;
constexpr int kLongestBar = 7200;
// Quiet for this long (30 s), a step down counts as a fresh one again.
constexpr int kForgetBars = 1800;
// A step up must leave this much of the budget free by the prediction.
constexpr double kUpMargin = 0.85;
// A step down pays when the slow end of the window (the quarter that made
// it step) drops by at least this much.
constexpr double kMustGain = 0.95;
// A step down that did not pay is not tried again for a minute at first,
// doubling each time it still does not, up to ten minutes.
constexpr int kFirstHold = 3600;
constexpr int kLongestHold = 36000;
}  // namespace

void ResolutionScaler::configure(double budgetMs, float floor, float firstStep) {
  budgetMs_ = budgetMs > 0.0 ? budgetMs : 1000.0 / 60.0;
  floor_ = std::clamp(floor, 0.25f, 1.0f);
  firstStep_ = std::clamp(firstStep, kStep, 0.5f);
  if (scale_ < floor_) change(floor_);
}

void ResolutionScaler::reset() {
  scale_ = 1.0f;
  count_ = next_ = 0;
  barredFrom_ = 2.0f;
  barredFrames_ = barLength_ = stableFrames_ = 0;
  cameFrom_ = floorHeld_ = 0.0f;
  cameFromMs_ = 0.0;
  floorHeldFrames_ = floorHeldLength_ = 0;
}

double ResolutionScaler::percentile(double p) const {
  std::array<double, kWindow> v = times_;
  auto nth = v.begin() + static_cast<std::ptrdiff_t>(p * (kWindow - 1) + 0.5);
  std::nth_element(v.begin(), nth, v.end());
  return *nth;
}

void ResolutionScaler::change(float to) {
  scale_ = to;
  // Judge the new scale only by frames drawn at it.
  count_ = next_ = 0;
}

float ResolutionScaler::feed(double frameMs) {
  times_[static_cast<size_t>(next_)] = frameMs;
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
  if (barredFrames_ > 0 && --barredFrames_ == 0) barredFrom_ = 2.0f;
  if (floorHeldFrames_ > 0 && --floorHeldFrames_ == 0) floorHeld_ = 0.0f;
  ++stableFrames_;
  if (count_ < kWindow) return scale_;

  // The first window at a smaller scale judges the step that led there.
  if (cameFrom_ > 0.0f) {
    const float from = cameFrom_;
    cameFrom_ = 0.0f;
    if (percentile(0.75) > cameFromMs_ * kMustGain) {
      floorHeldLength_ = floorHeldLength_ == 0 ? kFirstHold : std::min(floorHeldLength_ * 2, kLongestHold);
      floorHeld_ = from;
      floorHeldFrames_ = floorHeldLength_;
      barredFrom_ = 2.0f;
      barredFrames_ = 0;
      change(from);
      return scale_;
    }
  }

  // Over budget for a while: a quarter of the window's frames over it.
  const float step = scale_ > 1.0f - 1e-4f ? firstStep_ : kStep;
  const float down = std::max(floor_, std::round((scale_ - step) * 100.0f) / 100.0f);
  if (percentile(0.75) > budgetMs_ && scale_ > floor_ + 1e-4f && down > floorHeld_ - 1e-4f) {
    barLength_ = (barLength_ == 0 || stableFrames_ > kForgetBars) ? kFirstBar : std::min(barLength_ * 2, kLongestBar);
    barredFrom_ = scale_;
    barredFrames_ = barLength_;
    stableFrames_ = 0;
    cameFrom_ = scale_;
    cameFromMs_ = percentile(0.75);
    change(down);
    return scale_;
  }
  // Room: the slow end of the window, grown by the extra pixels of the next
  // step, still fits with a margin (pessimistic: not all of a frame is pixels).
  if (scale_ < 1.0f) {
    float up = std::min(1.0f, std::round((scale_ + kStep) * 100.0f) / 100.0f);
    if (up > 1.0f - firstStep_ + 1e-4f) up = 1.0f;  // the scales the first step leaves out
    const double grow = static_cast<double>(up * up) / static_cast<double>(scale_ * scale_);
    if (up < barredFrom_ - 1e-4f && percentile(0.9) * grow < budgetMs_ * kUpMargin) change(up);
  }
  return scale_;
}

}  // namespace sl
