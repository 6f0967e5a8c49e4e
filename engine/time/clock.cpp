/*
 * Turns each measured frame time into scaled game time and a number of fixed steps to run,
 * carrying what is left over to later frames.
 */
#include "engine/time/clock.h"

#include <algorithm>

namespace sl {

int Clock::beginFrame(double realDelta) {
  realDelta_ = std::clamp(realDelta, 0.0, kMaxRealDelta);
  delta_ = realDelta_ * timeScale_;
  realTime_ += realDelta_;
  time_ += delta_;
  ++frameCount_;
  smoothDelta_ += (delta_ - smoothDelta_) * 0.2;

  accumulator_ += delta_;
  // A tolerance keeps 1/60 s frames from skipping a step on rounding.
  const double eps = fixedDelta_ * 1e-6;
  int steps = 0;
  while (accumulator_ + eps >= fixedDelta_ && steps < kMaxFixedStepsPerFrame) {
    accumulator_ -= fixedDelta_;
    ++steps;
  }
  // At the cap of 20 steps at most one step of backlog is kept, so a slow spell is not replayed
  // afterwards.
  if (steps == kMaxFixedStepsPerFrame) accumulator_ = std::min(accumulator_, fixedDelta_);
  if (accumulator_ < 0.0) accumulator_ = 0.0;
  return steps;
}

void Clock::endFixedStep() {
  inFixedStep_ = false;
  fixedTime_ += fixedDelta_;
}

}  // namespace sl
