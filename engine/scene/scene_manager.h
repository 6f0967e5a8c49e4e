#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sl {

class Engine;

// A background scene load. Progress climbs to 0.9 while the scene "loads";
// a held load (allowSwitch false) stays there, done false, until its switch
// is allowed. The switch then happens at the start of the next frame.
struct SceneLoad {
  std::string name;
  float progress = 0.0f;
  bool done = false;
  bool allowSwitch = true;
  double elapsed = 0.0;
};

class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;
  static constexpr float kHeldProgress = 0.9f;

  explicit SceneManager(Engine& engine) : engine_(engine) {}

  void registerScene(std::string name, Builder builder);
  bool hasScene(std::string_view name) const;

  // Starts a background load. An unknown name logs an error, returns null and
  // leaves the current scene running.
  std::shared_ptr<SceneLoad> loadAsync(std::string_view name, bool allowSwitch = true);
  // Switches at the start of the next frame.
  bool load(std::string_view name);

  const std::string& currentName() const { return current_; }
  // Real seconds a background load takes to reach 0.9.
  void setLoadSeconds(double s) { loadSeconds_ = s; }
  double loadSeconds() const { return loadSeconds_; }
  bool loading() const { return !queue_.empty(); }

  // Called by the frame: advances the head load and switches when it may.
  void advance(double realDelta);
  // Builds a scene right now (boot, tests).
  bool switchNow(std::string_view name);

 private:
  Engine& engine_;
  std::map<std::string, Builder, std::less<>> builders_;
  std::deque<std::shared_ptr<SceneLoad>> queue_;
  std::string current_;
  double loadSeconds_ = 0.25;
};

}  // namespace sl
