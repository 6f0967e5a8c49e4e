#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/time/sequence.h"

namespace sl {

class Clock;

// Behaviour attached to an object. The engine calls the hooks below in the
// order of the frame (see Engine::frame); a component has its own enabled
// flag on top of its object's active state.
class Component : public RefTarget {
 public:
  Component() = default;
  ~Component() override;

  Object& object() const { return *object_; }
  Engine& engine() const;
  const Clock& clock() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Active in the hierarchy and enabled (its enable hook has fired).
  bool isActiveAndEnabled() const { return live_; }
  bool started() const { return started_; }

  // Timed sequences owned by this component; they stop when its object is
  // hidden or destroyed. Starting one runs it up to its first wait at once.
  SeqHandle startSequence(Seq seq);
  void stopSequence(const SeqHandle& handle);
  void stopAllSequences();
  // Calls fn after delay seconds of game time (then every period if > 0).
  SeqHandle invoke(std::function<void()> fn, float delay, float period = 0.0f);

  // Hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base versions clear their bit the first time they run, so the frame
  // stops visiting components that don't override them.
  virtual void update() { hooks_ &= ~kHookUpdate; }
  virtual void fixedUpdate() { hooks_ &= ~kHookFixed; }
  virtual void lateUpdate() { hooks_ &= ~kHookLate; }
  virtual void onTriggerEnter(Object& /*other*/) {}
  virtual void onTriggerStay(Object& /*other*/) {}
  virtual void onTriggerExit(Object& /*other*/) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  static constexpr uint8_t kHookUpdate = 1, kHookFixed = 2, kHookLate = 4;
  friend class Engine;
  friend class Object;
  friend class SequenceScheduler;
  Object* object_ = nullptr;
  uint8_t hooks_ = kHookUpdate | kHookFixed | kHookLate;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool activationQueued_ = false;
  bool destroyPending_ = false;
  int sequenceCount_ = 0;
  size_t engineIndex_ = 0;
  // Place in the engine's update, fixed-update and late-update lists; -1
  // when not in one.
  int hookIndex_[3] = {-1, -1, -1};
};

}  // namespace sl
