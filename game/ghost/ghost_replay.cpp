/*
 * Plays a stored run back on a ghost car, with a transport bar and three camera views. start()
 * sets out the course cameras and decides whether the run's time marks can drive the clock. After
 * that update() moves `playhead`, a fractional frame index, and poses the car from it, and
 * lateUpdate() places the orbit or course camera around the car's new pose. `times_` is either
 * empty, meaning a fixed frame rate, or holds one millisecond mark per body frame; timeAt() and
 * frameAt() convert between frames and milliseconds in both cases.
 */
#include "game/ghost/ghost_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/localization.h"
#include "engine/render/camera.h"
#include "engine/time/clock.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/follow_camera.h"
#include "game/courses/course_path.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/replay_choice.h"
#include "game/ghost/tyers.h"
#include "game/prefabs/vehicle_models.h"
#include "game/shell/loading_manager.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

constexpr float kFov = 60.0f;
constexpr float kTracksideSpacing = 55.0f;  // metres of road between course cameras
constexpr float kTracksideHeight = 4.5f;
constexpr float kTracksideOut = 7.0f;       // beyond the road's edge

std::string oneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

// Prefers the selected vehicle, then the lowest index with a stored run for this level, and gives
// -1 when there is none. `selected` may be out of range, since `has` checks the bounds before it
// indexes.
int replayVehicleFor(const std::filesystem::path& folder, int level, int selected) {
  const auto& models = vehicleModels();
  auto has = [&](int i) {
    return i >= 0 && i < static_cast<int>(models.size()) && storedRunExists(folder, models[i].GhostName, level);
  };
  if (has(selected)) return selected;
  for (int i = 0; i < static_cast<int>(models.size()); ++i) {
    if (has(i)) return i;
  }
  return -1;
}

void GhostReplay::start() {
  if (path && !path->points().empty()) {
    const float end = std::min(path->finishDistance() + 30.0f, path->length());
    int side = 1;
    // Cameras alternate sides of the road, ending at most 30 m past the finish and before the path
    // runs out. With a half width of 5 m they stand 12 m from the centre line, first on one side
    // and then on the other.
    for (float d = CoursePath::kStartLine; d < end; d += kTracksideSpacing, side = -side) {
      const CoursePoint p = path->at(d);
      trackside_.push_back(path->surface(d, side * (p.halfWidth + kTracksideOut)) +
                           glm::vec3(0.0f, kTracksideHeight, 0.0f));
    }
  }
  if (sl::Object* c = car.get()) c->setActive(run.frames() > 0);
  if (noRun) noRun->setActive(run.frames() == 0);
  playhead = run.frames() > 1 ? 1.0 : 0.0;  // frame 0 is the hand-over's request, as in a race
  // Paced by the run's own clock when its time marks can be trusted, so a
  // run recorded at 30 or 144 frames a second plays at its real speed.
  times_.clear();
  // More than two frames are needed because the clock starts at frame 1 and must have something
  // after it to measure.
  bool steady = run.frames() > 2;
  for (size_t k = 0; steady && k < run.frames(); ++k) {
    const double t = run.body[k].timeMark;
    steady = std::isfinite(t) && (k == 0 || t >= times_.back());
    times_.push_back(t);
  }
  // The test on `steady` comes first: when it holds, `times_` has an entry for each frame, so
  // index 1 exists. A run whose marks do not move on after frame 1 falls back to the fixed rate as
  // well.
  if (!steady || times_.back() - times_[1] <= 0.0) times_.clear();
  poseCar();
  applyView();
  refreshTexts();
}

void GhostReplay::Leave() {
  // Repeated presses must not ask for the scene change twice.
  if (leaving_) return;
  leaving_ = true;
  ReplayChoice::of(engine()).returning = true;
  if (loading) loading->setActive(true);
  if (!LoadingManager::instance) {
    sl::log::error("GhostReplay: no scene loader in this scene; cannot go back");
    return;
  }
  LoadingManager::instance->LoadLevelSplash("LevelSelection");
}

void GhostReplay::Restart() {
  playhead = run.frames() > 1 ? 1.0 : 0.0;
  paused = false;
  poseCar();
  refreshTexts();
}

void GhostReplay::PauseToggle() {
  // At the end, play means from the start again.
  if (paused && playhead >= lastFrame()) {
    Restart();
    return;
  }
  paused = !paused;
  refreshTexts();
}

void GhostReplay::SetSpeed(int index) {
  // update() indexes kSpeeds without a check, so the range is enforced here.
  speedIndex = std::clamp(index, 0, static_cast<int>(std::size(kSpeeds)) - 1);
  refreshTexts();
}

void GhostReplay::NextView() {
  view = view == View::Chase ? View::Orbit : view == View::Orbit ? View::Course : View::Chase;
  applyView();
  refreshTexts();
}

void GhostReplay::applyView() {
  sl::Object* cam = camera.get();
  if (!cam) return;
  if (auto* follow = cam->get<sl::FollowCamera>()) {
    // The follow camera runs in the chase view alone; left on, it would compete with lateUpdate()
    // for the camera's position.
    follow->setEnabled(view == View::Chase);
    follow->setTarget(car.get());
  }
  // The course view narrows the field of view, so each change of view begins from the normal one.
  if (auto* c = cam->get<sl::Camera>()) c->setFieldOfView(kFov);
  if (view == View::Orbit) {
    // From where the chase camera stood, so the switch does not jump.
    if (const sl::Object* c = car.get()) {
      // The inverse of the angles in placeOrbit(). A camera 3 m above and 4 m along +z from the
      // car gives yaw 0 and pitch about 36.9 degrees. The distance is not taken over; the orbit
      // uses its own.
      const glm::vec3 off = cam->position() - c->position();
      orbitYaw_ = glm::degrees(std::atan2(off.x, off.z));
      const float flat = glm::length(glm::vec2(off.x, off.z));
      orbitPitch_ = std::clamp(glm::degrees(std::atan2(off.y, std::max(flat, 0.1f))), 5.0f, 70.0f);
    }
  }
  if (dragHint) dragHint->setActive(view == View::Orbit && run.frames() > 0);
}

void GhostReplay::update() {
  const sl::Input& input = engine().input();
  if (input.keyPressed("Escape")) {
    Leave();
    return;
  }
  // Leaving works without a run, so Escape is handled above this; the rest needs frames.
  if (run.frames() == 0) return;
  // The desktop's shortcuts for the transport bar.
  if (input.keyPressed("Space")) PauseToggle();
  if (input.keyPressed("R")) Restart();
  if (input.keyPressed("C")) NextView();
  if (!paused) {
    const double step = static_cast<double>(clock().unscaledDeltaTime()) * kSpeeds[speedIndex];
    // Goes through milliseconds when marks exist, so uneven frames keep their real length. With
    // marks 20 ms apart, a 10 ms step at single speed moves the playhead half a frame.
    playhead = times_.empty() ? playhead + step * kFramesPerSecond : frameAt(timeAt(playhead) + step * 1000.0);
    if (playhead >= lastFrame()) {
      // Stopping exactly on the last frame is what lets PauseToggle() recognise the end and
      // restart.
      playhead = lastFrame();
      paused = true;
    }
  }
  poseCar();
  orbitInput();
  refreshTexts();
}

void GhostReplay::lateUpdate() {
  if (run.frames() == 0) return;
  if (view == View::Orbit) placeOrbit();
  if (view == View::Course) placeTrackside();
}

// Marks of 0, 100 and 120 ms put frame 1.5 at 110 ms, and frameAt(110) leads back to 1.5. Past the
// last frame the last mark is returned.
double GhostReplay::timeAt(double frame) const {
  if (times_.empty()) return frame * 1000.0 / kFramesPerSecond;
  const size_t i = std::min(static_cast<size_t>(std::max(frame, 0.0)), times_.size() - 1);
  const size_t j = std::min(i + 1, times_.size() - 1);
  return times_[i] + (times_[j] - times_[i]) * std::clamp(frame - static_cast<double>(i), 0.0, 1.0);
}

double GhostReplay::frameAt(double ms) const {
  if (times_.empty()) return ms * kFramesPerSecond / 1000.0;
  if (ms >= times_.back()) return static_cast<double>(times_.size() - 1);
  // The first frame after ms; frames of one moment (a paused stretch) pass at once.
  const size_t j = static_cast<size_t>(std::upper_bound(times_.begin(), times_.end(), ms) - times_.begin());
  if (j == 0) return 0.0;
  const size_t i = j - 1;
  const double span = times_[j] - times_[i];
  return static_cast<double>(i) + (span > 0.0 ? (ms - times_[i]) / span : 0.0);
}

// Between two stored frames the pose is blended, so slow motion glides.
void GhostReplay::poseCar() {
  sl::Object* c = car.get();
  if (!c || run.frames() == 0) return;
  const size_t last = run.frames() - 1;
  const size_t i = std::min(static_cast<size_t>(std::max(playhead, 0.0)), last);
  const size_t j = std::min(i + 1, last);
  const float a = static_cast<float>(std::clamp(playhead - static_cast<double>(i), 0.0, 1.0));
  // The car goes before its wheels: they are its children, so moving it afterwards would carry
  // them off the poses set below.
  c->setPosition(glm::mix(run.body[i].posMark(), run.body[j].posMark(), a));
  c->setRotation(glm::slerp(run.body[i].rotMark(), run.body[j].rotMark(), a));
  const Tyers* tyers = c->get<Tyers>();
  if (!tyers) return;
  for (size_t w = 0; w < run.wheels.size() && w < tyers->wheels.size(); ++w) {
    const auto& frames = run.wheels[w];
    sl::Object* wheel = tyers->wheels[w].get();
    if (!wheel || frames.empty()) continue;
    // A wheel track may be shorter than the body's; its last pose is then held.
    const size_t wi = std::min(i, frames.size() - 1), wj = std::min(j, frames.size() - 1);
    wheel->setPosition(glm::mix(frames[wi].posMark1(), frames[wj].posMark1(), a));
    wheel->setRotation(glm::slerp(frames[wi].rotMark1(), frames[wj].rotMark1(), a));
  }
}

// One finger that lands on no widget turns the camera round the car.
void GhostReplay::orbitInput() {
  const sl::Input& input = engine().input();
  const sl::UiSystem* ui = sl::UiSystem::find(engine());
  bool held = false;
  for (const sl::Touch& t : input.touches()) {
    // A negative id means no finger is steering. The first touch to begin clear of the widgets
    // claims the orbit, and others are ignored until it is let go.
    if (t.phase == sl::TouchPhase::Began && orbitFinger_ < 0 && (!ui || !ui->hitTest(t.position))) orbitFinger_ = t.id;
    if (t.id != orbitFinger_) continue;
    held = t.phase != sl::TouchPhase::Ended && t.phase != sl::TouchPhase::Canceled;
    if (t.phase == sl::TouchPhase::Moved && view != View::Orbit) {
      // Dragging the view from another camera takes it into orbit.
      view = View::Orbit;
      // Takes the angles from the present camera before the drag is added, so the turn begins
      // where the view already was.
      applyView();
    }
    if (t.phase == sl::TouchPhase::Moved) {
      orbitYaw_ += t.deltaPosition.x * 0.35f;
      orbitPitch_ = std::clamp(orbitPitch_ + t.deltaPosition.y * 0.25f, 5.0f, 70.0f);
    }
  }
  // Also frees the orbit when the finger is missing from the touch list without an end having been
  // seen.
  if (!held) orbitFinger_ = -1;
  if (view != View::Orbit) return;
  // The arrows turn it too.
  orbitYaw_ += input.axis("Horizontal") * 90.0f * clock().unscaledDeltaTime();
  orbitPitch_ = std::clamp(orbitPitch_ + input.axis("Vertical") * 45.0f * clock().unscaledDeltaTime(), 5.0f, 70.0f);
}

void GhostReplay::placeOrbit() {
  sl::Object* cam = camera.get();
  const sl::Object* c = car.get();
  if (!cam || !c) return;
  const float yaw = glm::radians(orbitYaw_), pitch = glm::radians(orbitPitch_);
  const glm::vec3 centre = c->position() + glm::vec3(0.0f, 0.8f, 0.0f);
  // A unit vector, so the camera stands exactly `orbitDistance_` from the centre at any pitch.
  const glm::vec3 off(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
  cam->setPosition(centre + off * orbitDistance_);
  cam->lookAt(centre);
}

// The course camera nearest the car watches it, zoomed to keep it a size.
void GhostReplay::placeTrackside() {
  sl::Object* cam = camera.get();
  const sl::Object* c = car.get();
  if (!cam || !c || trackside_.empty()) return;
  const glm::vec3 at = c->position();
  // Starting from the current camera with a strict comparison means a tie does not cause a cut.
  size_t best = nearest_;
  for (size_t k = 0; k < trackside_.size(); ++k) {
    if (glm::distance(trackside_[k], at) < glm::distance(trackside_[best], at)) best = k;
  }
  nearest_ = best;
  cam->setPosition(trackside_[best]);
  cam->lookAt(at);
  const float dist = std::max(glm::distance(trackside_[best], at), 1.0f);
  if (auto* camera = cam->get<sl::Camera>()) {
    // Frames about 14 m at the car's distance. At 30 m that is roughly 26 degrees; nearer than
    // about 12 m the limit of 60 holds, and beyond about 57 m the limit of 14.
    camera->setFieldOfView(std::clamp(glm::degrees(2.0f * std::atan(7.0f / dist)), 14.0f, kFov));
  }
}

void GhostReplay::refreshTexts() {
  // Time is shown from frame 1, where playback starts. Marks of 0, 500, 1500 and 2500 ms with the
  // playhead at 2 read 1.0 of 2.0, and the bar stands at half.
  const double shown = times_.empty() ? std::max(playhead - 1.0, 0.0) / kFramesPerSecond
                                      : (timeAt(playhead) - times_[1]) / 1000.0;
  const double total = times_.empty() ? std::max(lastFrame() - 1.0, 0.0) / kFramesPerSecond
                                      : (times_.back() - times_[1]) / 1000.0;
  if (timeText) timeText->setArgs({oneDecimal(shown), oneDecimal(total)});
  if (progress) progress->setValue(total > 0.0 ? static_cast<float>(shown / total) : 0.0f);
  if (pausedText) pausedText->setActive(paused && run.frames() > 0);
  if (pauseIcon && shownPaused_ != paused) pauseIcon->setPicture(paused ? "ui/play" : "ui/pause");
  shownPaused_ = paused;
  // This runs each frame, so the button colours and the view's label are touched just when their
  // value has changed.
  if (shownSpeed_ != speedIndex) {
    for (size_t k = 0; k < speedButtons.size(); ++k) {
      if (sl::Image* b = speedButtons[k].get()) {
        b->setColor(static_cast<int>(k) == speedIndex ? ui::kPrimary : ui::kPanelLight);
      }
    }
    shownSpeed_ = speedIndex;
  }
  if (viewText && shownView_ != static_cast<int>(view)) {
    viewText->setKey(view == View::Chase ? "replay.chase" : view == View::Orbit ? "replay.orbit" : "replay.course");
    shownView_ = static_cast<int>(view);
  }
}

}  // namespace game
