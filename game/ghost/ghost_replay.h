#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/ghost/stored_run.h"

namespace sl {
class Image;
class Label;
class LocalizedText;
class Slider;
}  // namespace sl

namespace game {

class CoursePath;

// The replay viewer: the best run of a level played back alone, with no
// level manager, clock, pickups or recording, so nothing of the player's
// progress can change. Paced by the run's own time marks (60 frames a
// second when they cannot be trusted), at 0.25x to 2x, seen from behind,
// from a camera the player drags round the car, or from cameras along the
// course.
class GhostReplay : public sl::Component {
 public:
  enum class View { Chase, Orbit, Course };
  static constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f};
  static constexpr double kFramesPerSecond = 60.0;

  int level = 0;
  int vehicle = -1;
  StoredRun run;
  std::shared_ptr<const CoursePath> path;

  sl::Ref<sl::Object> car;     // the ghost car, posed from the run
  sl::Ref<sl::Object> camera;  // the one camera; its follow component is the chase view
  sl::Ref<sl::LocalizedText> timeText;
  sl::Ref<sl::Slider> progress;
  sl::Ref<sl::Image> pauseIcon;
  sl::Ref<sl::LocalizedText> viewText;
  std::vector<sl::Ref<sl::Image>> speedButtons;
  sl::Ref<sl::Object> dragHint;
  sl::Ref<sl::Object> pausedText;
  sl::Ref<sl::Object> noRun;   // shown instead when the run cannot be read
  sl::Ref<sl::Object> loading;

  double playhead = 0.0;  // frame index, fractional between frames
  int speedIndex = 2;     // 1x
  bool paused = false;
  View view = View::Chase;

  // Bound to the viewer's buttons; Leave also to the back key, the others
  // to Space, R and C. A drag on the view itself switches to the orbit.
  void Leave();
  void Restart();
  void PauseToggle();
  void SetSpeed(int index);
  void NextView();

  void start() override;
  void update() override;
  void lateUpdate() override;

  double lastFrame() const { return run.frames() > 0 ? static_cast<double>(run.frames() - 1) : 0.0; }

 private:
  // The run's clock (ms) at a fractional frame, and back.
  double timeAt(double frame) const;
  double frameAt(double ms) const;
  void poseCar();
  void orbitInput();
  void placeOrbit();
  void placeTrackside();
  void refreshTexts();
  void applyView();

  float orbitYaw_ = 0.0f;    // degrees round the car, 0 behind it
  float orbitPitch_ = 18.0f;
  float orbitDistance_ = 9.0f;
  int orbitFinger_ = -1;
  std::vector<double> times_;  // the body's time marks; empty: paced at 60 frames a second
  std::vector<glm::vec3> trackside_;
  size_t nearest_ = 0;
  int shownSpeed_ = -1;
  int shownView_ = -1;
  bool shownPaused_ = false;
  bool leaving_ = false;
};

}  // namespace game
