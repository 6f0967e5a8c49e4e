#pragma once

#include <cstdint>

namespace sl {

// The game clock. Game time runs at timeScale; real time does not. While the
// fixed steps run, deltaTime() reads the fixed step length, as game code in a
// physics step expects.
class Clock {
 public:
  static constexpr double kMaxRealDelta = 1.0 / 3.0;
  static constexpr double kDefaultFixedDelta = 1.0 / 60.0;
  static constexpr int kMaxFixedStepsPerFrame = 20;

  double time() const { return time_; }
  double realTime() const { return realTime_; }
  float deltaTime() const { return static_cast<float>(inFixedStep_ ? fixedDelta_ : delta_); }
  float unscaledDeltaTime() const { return static_cast<float>(realDelta_); }
  float smoothDeltaTime() const { return static_cast<float>(smoothDelta_); }
  float fixedDeltaTime() const { return static_cast<float>(fixedDelta_); }
  double fixedTime() const { return fixedTime_; }
  float timeScale() const { return static_cast<float>(timeScale_); }
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0 : scale; }
  void setFixedDeltaTime(double dt) { fixedDelta_ = dt > 0.0 ? dt : kDefaultFixedDelta; }

  // Starts a frame: clamps the real frame time and returns how many fixed
  // steps are due this frame.
  int beginFrame(double realDelta);
  // Around each fixed step.
  void beginFixedStep() { inFixedStep_ = true; }
  void endFixedStep();

 private:
  double time_ = 0.0;
  double realTime_ = 0.0;
  double delta_ = 0.0;
  double realDelta_ = 0.0;
  double smoothDelta_ = kDefaultFixedDelta;
  double fixedDelta_ = kDefaultFixedDelta;
  double fixedTime_ = 0.0;
  double accumulator_ = 0.0;
  double timeScale_ = 1.0;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace sl
