#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace sl {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  glm::vec2 position{0.0f};  // reference-canvas coordinates, origin top left
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// The one input layer: the window and the automation script both inject
// events here; the game reads per-frame state. Events queued between frames
// are applied at the frame's start; a press and its release arriving in the
// same frame are spread over two frames so neither is lost.
class Input {
 public:
  // Injection. Keys are named ("Escape", "Left", "A", "Space", "F11").
  void pointerDown(int id, glm::vec2 position);
  void pointerMove(int id, glm::vec2 position);
  void pointerUp(int id, glm::vec2 position);
  void keyDown(std::string_view key);
  void keyUp(std::string_view key);
  void setGamepadAxis(std::string_view axis, float value);
  // A name a keyboard key has as the window reports it (exact spelling);
  // `canonical` gets the spelling of a name that differs only in case.
  static bool isKeyName(std::string_view key, std::string* canonical = nullptr);
  // The phone's accelerometer (in g, x to the right). On the desktop Q and E
  // and the gamepad axis "Tilt" (the right stick) tip a simulated phone; it
  // levels out when they let go, and leaves a value set here alone.
  void setTilt(const glm::vec3& acceleration) { tilt_ = acceleration; }
  static constexpr float kSimulatedTilt = 0.6f;  // x at a full tip

  // Called at the start of a frame.
  void beginFrame();

  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& touch(int i) const { return touches_[static_cast<size_t>(i)]; }
  const std::vector<Touch>& touches() const { return touches_; }
  bool key(std::string_view key) const;
  bool keyPressed(std::string_view key) const;   // went down this frame
  bool keyReleased(std::string_view key) const;  // went up this frame
  // "Horizontal" and "Vertical": arrows / WASD and the gamepad, -1..1.
  float axis(std::string_view name) const;
  const glm::vec3& acceleration() const { return tilt_; }
  bool anyKeyPressed() const { return !pressed_.empty(); }

 private:
  enum class Kind { Down, Move, Up, KeyDown, KeyUp };
  struct Event {
    Kind kind;
    int id = 0;
    glm::vec2 position{0.0f};
    std::string key;
  };
  std::deque<Event> queue_;
  std::deque<Event> later_;  // kept, so a frame allocates nothing
  std::vector<Touch> touches_;
  std::set<std::string, std::less<>> held_, pressed_, released_;
  std::map<std::string, float, std::less<>> gamepad_;
  glm::vec3 tilt_{0.0f, -1.0f, 0.0f};
  float simulatedTilt_ = 0.0f;

  void simulateTilt();
};

}  // namespace sl
