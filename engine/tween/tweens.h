#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/tween/ease.h"
#include "engine/tween/property.h"

namespace sl {

class Clip;
class Tweens;

struct TweenId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(TweenId, TweenId) = default;
};

// Returned by the tween starters; set the options right after starting:
//   tw.moveLocal(page, {0, 0, 0}, 1.0f).ease(Ease::Spring).realTime();
// Calls on a handle whose tween has ended do nothing.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle ease(Ease curve) const;
  // Real time ignores the time scale, so it runs while the game is paused.
  TweenHandle realTime(bool on = true) const;
  TweenHandle delay(float seconds) const;
  // Runs once, after the final frame has put the end value in place; not on
  // cancel and not when the target was destroyed. It may start and cancel
  // tweens freely.
  TweenHandle onComplete(std::function<void()> fn) const;

  TweenId id() const { return id_; }
  operator TweenId() const { return id_; }  // NOLINT: a handle is an id with setters
  bool valid() const { return static_cast<bool>(id_); }

 private:
  friend class Tweens;
  TweenHandle(Tweens* owner, TweenId id) : owner_(owner), id_(id) {}
  Tweens* owner_ = nullptr;
  TweenId id_;
};

// The tween system: one per engine, advanced in onAnimate (after the timed
// sequences). A tween reads its start value on its first step (after its
// delay), so tweens started together on one property run one after another
// in the order started; its last step lands exactly on the end value.
// Targets are held weakly: a destroyed target ends its tweens silently.
// Default easing is linear; default time is game time.
//
// Tweens::install(engine) at boot; it is removed with the engine.
class Tweens : public EngineSystem {
 public:
  static constexpr float kDefaultPunchSeconds = 1.0f;

  explicit Tweens(Engine& engine) : engine_(engine) {}
  ~Tweens() override;

  static Tweens& install(Engine& engine);
  // The engine's tween system, installed on first use.
  static Tweens& of(Engine& engine) { return install(engine); }
  static Tweens* find(const Engine& engine);

  TweenHandle fill(Object& target, float to, float seconds);
  TweenHandle moveLocal(Object& target, const glm::vec3& to, float seconds);
  TweenHandle move(Object& target, const glm::vec3& worldTo, float seconds);
  TweenHandle scale(Object& target, const glm::vec3& to, float seconds);
  TweenHandle alpha(Object& target, float to, float seconds);
  // Swings the scale out by `amount` (added to the start scale at the first
  // peak), back under it and out again, smaller each time, and ends exactly
  // on the start scale. Ignores the easing.
  TweenHandle punchScale(Object& target, const glm::vec3& amount, float seconds = kDefaultPunchSeconds);
  // A number from `from` to `to`, handed to fn each step; ends with `owner`.
  TweenHandle value(Object& owner, float from, float to, float seconds, std::function<void(float)> fn);

  void cancel(TweenId id);
  void cancelAll(Object& target);
  bool isTweening(const Object& target) const;
  bool isRunning(TweenId id) const;
  size_t count() const;

  void onAnimate() override;

 private:
  friend class TweenHandle;
  friend class Clip;
  struct Tween {
    TweenId id;
    Ref<Object> target;
    TweenProperty property = TweenProperty::Value;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    bool begun = false;
    bool dead = false;
    bool realTime = false;
    Ease curve = Ease::Linear;
    double duration = 0.0;
    double delay = 0.0;
    double elapsed = 0.0;
    std::function<void()> onComplete;
    std::function<void(float)> onValue;
  };

  TweenHandle start(Object& target, TweenProperty property, const glm::vec3& to, float seconds);
  Tween* lookup(TweenId id);
  const Tween* lookup(TweenId id) const;
  void step(Tween& t, double dt);
  void addClip(Clip& clip);

  Engine& engine_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  std::vector<std::unique_ptr<Tween>> spare_;  // ended, kept for the next starts
  std::vector<Ref<Clip>> clips_;
  uint64_t nextId_ = 1;
};

}  // namespace sl
