/*
 * Turns queued key and pointer events into state that holds still for a frame. The feeding calls
 * only append to the queue; beginFrame() then clears last frame's changes, applies the queue in
 * order and updates the simulated tilt. Events that would hide a press or a release are carried
 * over to the next frame. Gamepad axes skip the queue and count as soon as they are set.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace sl {

void Input::pointerDown(int id, glm::vec2 p) { queue_.push_back({Kind::Down, id, p, {}}); }
void Input::pointerMove(int id, glm::vec2 p) { queue_.push_back({Kind::Move, id, p, {}}); }
void Input::pointerUp(int id, glm::vec2 p) { queue_.push_back({Kind::Up, id, p, {}}); }
void Input::keyDown(std::string_view key) { queue_.push_back({Kind::KeyDown, 0, {}, std::string(key)}); }
void Input::keyUp(std::string_view key) { queue_.push_back({Kind::KeyUp, 0, {}, std::string(key)}); }

void Input::setGamepadAxis(std::string_view axis, float value) {
  gamepad_[std::string(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::beginFrame() {
  pressed_.clear();
  released_.clear();
  // Ended touches stay readable for the whole frame in which they ended, and go only now.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
  }

  auto findTouch = [this](int id) -> Touch* {
    for (Touch& t : touches_) {
      if (t.id == id) return &t;
    }
    return nullptr;
  };

  // A release of something pressed this frame (or a press of something
  // released this frame) waits for the next frame, with everything after it
  // for that key or finger; other keys and fingers go on.
  std::deque<Event>& later = later_;
  // After last frame's swap this still holds the events already handled.
  later.clear();
  std::set<std::string, std::less<>> blockedKeys;
  std::set<int> blockedTouches;
  for (Event& e : queue_) {
    const bool isTouch = e.kind == Kind::Down || e.kind == Kind::Move || e.kind == Kind::Up;
    if (isTouch ? blockedTouches.count(e.id) > 0 : blockedKeys.count(e.key) > 0) {
      later.push_back(std::move(e));
      continue;
    }
    Touch* t = isTouch ? findTouch(e.id) : nullptr;
    // With down, up, down of one key in a single batch, frame one reports the press, frame two the
    // release and frame three the second press.
    const bool wait = (e.kind == Kind::Up && t && t->phase == TouchPhase::Began) ||
                      (e.kind == Kind::Down && t && t->phase == TouchPhase::Ended) ||
                      (e.kind == Kind::KeyUp && pressed_.count(e.key)) ||
                      (e.kind == Kind::KeyDown && released_.count(e.key));
    if (wait) {
      if (isTouch) {
        blockedTouches.insert(e.id);
      } else {
        blockedKeys.insert(e.key);
      }
      later.push_back(std::move(e));
      continue;
    }
    switch (e.kind) {
      case Kind::Down:
        if (t) {
          // A second Down for a finger already touching counts as a move. Deltas add up, so
          // several events in one frame give the whole distance.
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          // Only Stationary changes: a touch that began this frame must still read as Began.
          if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        } else {
          touches_.push_back({e.id, e.position, glm::vec2(0.0f), TouchPhase::Began});
        }
        break;
      case Kind::Move:
        if (t) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        }
        break;
      case Kind::Up:
        if (t) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          t->phase = TouchPhase::Ended;
        }
        break;
      case Kind::KeyDown:
        // Repeated KeyDown events for a held key do not count as new presses.
        if (!held_.count(e.key)) {
          held_.insert(e.key);
          pressed_.insert(e.key);
        }
        break;
      case Kind::KeyUp:
        // A release without a press before it is not reported.
        if (held_.erase(e.key)) released_.insert(e.key);
        break;
    }
  }
  queue_.swap(later);
  // Runs after the queue so that it sees this frame's keys.
  simulateTilt();
}

void Input::simulateTilt() {
  // E alone gives 1, Q alone -1, both together 0.
  float target = kSimulatedTilt * static_cast<float>(key("E") - key("Q"));
  if (auto it = gamepad_.find("Tilt"); it != gamepad_.end()) target += kSimulatedTilt * it->second;
  target = std::clamp(target, -kSimulatedTilt, kSimulatedTilt);
  // With no input and the tilt back at rest, tilt_ is left untouched.
  if (target == 0.0f && simulatedTilt_ == 0.0f) return;
  // Closes a quarter of the gap each call, so 75% is left after one and about 56% after two. The
  // snap below lets it actually reach the target.
  simulatedTilt_ += (target - simulatedTilt_) * 0.25f;
  if (std::abs(simulatedTilt_ - target) < 1e-3f) simulatedTilt_ = target;
  const float x = simulatedTilt_;
  // Keeps the vector at length 1: x = 0.6 gives y = -0.8.
  tilt_ = {x, -std::sqrt(std::max(0.0f, 1.0f - x * x)), 0.0f};
}

bool Input::key(std::string_view k) const { return held_.find(k) != held_.end(); }
bool Input::keyPressed(std::string_view k) const { return pressed_.find(k) != pressed_.end(); }
bool Input::keyReleased(std::string_view k) const { return released_.find(k) != released_.end(); }

float Input::axis(std::string_view name) const {
  float v = 0.0f;
  if (name == "Horizontal") {
    v = static_cast<float>((key("Right") || key("D")) - (key("Left") || key("A")));
  } else if (name == "Vertical") {
    v = static_cast<float>((key("Up") || key("W")) - (key("Down") || key("S")));
  }
  // Keys and gamepad add up before the clamp: Right with 0.5 gives 1, Left with 0.5 gives -0.5.
  // Names other than the two above read the gamepad alone.
  if (auto it = gamepad_.find(name); it != gamepad_.end()) v += it->second;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace sl
