#pragma once

#include <array>

namespace sl {

// Picks the 3D view's resolution scale from the time frames take to draw.
// Steps down when frames keep running over the budget, back up when the
// next step up is predicted to fit with a margin. A step down bars the
// scale above it for a while, longer each time, so a load that sits right
// on the budget settles instead of swinging between two scales.
// A step down must pay: when frames at the smaller scale are not clearly
// faster (a software rasteriser's upscale pass can cost more than the
// pixels it saves), the scale goes back and stays there for a while.
// Pure logic: the frame times are fed in, nothing here reads a clock.
class ResolutionScaler {
 public:
  static constexpr float kStep = 0.1f;
  static constexpr int kWindow = 30;  // frames judged at a time (half a second)

  // budgetMs: what a frame may take; floor: the lowest scale (0..1].
  // firstStep: how far the first step below full scale goes. Where any
  // scaled view costs a fixed pass more (a software rasteriser's upscale),
  // a small first step saves less than that pass costs and never pays.
  void configure(double budgetMs, float floor, float firstStep = kStep);
  // The work time of one finished frame; returns the scale for the next.
  float feed(double frameMs);
  float scale() const { return scale_; }
  float floor() const { return floor_; }
  // The slow end (75th percentile) of the last window of frames judged.
  double slowMs() const { return percentile(0.75); }
  // Back to full scale with a clean history (a new scene, a new setting).
  void reset();

 private:
  double percentile(double p) const;
  void change(float to);

  double budgetMs_ = 1000.0 / 60.0;
  float floor_ = 0.6f;
  float firstStep_ = kStep;
  float scale_ = 1.0f;
  std::array<double, kWindow> times_{};
  int count_ = 0;  // frames in the window since the last change
  int next_ = 0;
  // The lowest scale that stepping up may not reach yet, and for how long.
  float barredFrom_ = 2.0f;
  int barredFrames_ = 0;
  int barLength_ = 0;
  int stableFrames_ = 0;  // since the last step down
  // The step down being judged: the scale it left (0 for none) and the
  // slow end of the window there.
  float cameFrom_ = 0.0f;
  double cameFromMs_ = 0.0;
  // A step down that did not pay bars going below the scale it left.
  float floorHeld_ = 0.0f;
  int floorHeldFrames_ = 0;
  int floorHeldLength_ = 0;
};

}  // namespace sl
