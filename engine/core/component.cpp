/*
 * Connects a component to its object and, through it, to the engine's clock, activation and
 * sequences. All but enabled-flag changes need an attached object.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"

namespace sl {

Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }

const Clock& Component::clock() const { return object_->engine().clock(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) ++object_->engine().activationRevision_;
  if (!object_ || !object_->activeInHierarchy()) return;
  if (enabled) {
    engine().activate(*this);
  } else if (live_) {
    // Cleared before the hook, so onDisable() already sees isActiveAndEnabled() as false.
    // Sequences are not stopped on this path.
    live_ = false;
    engine().unlistHooks(*this);
    onDisable();
  }
}

SeqHandle Component::startSequence(Seq seq) {
  return engine().sequences().start(this, std::move(seq));
}

void Component::stopSequence(const SeqHandle& handle) {
  SeqHandle copy = handle;
  copy.stop();
}

void Component::stopAllSequences() { engine().sequences().stopOwnedBy(this); }

namespace {
// The coroutine keeps fn by value, as it outlives the call. Delay 2 and period 0.5 fall due at
// about 2, 2.5 and 3 s; period 0 fires once.
Seq invokeLoop(std::function<void()> fn, float delay, float period) {
  co_await waitSeconds(delay);
  fn();
  while (period > 0.0f) {
    co_await waitSeconds(period);
    fn();
  }
}
}  // namespace

SeqHandle Component::invoke(std::function<void()> fn, float delay, float period) {
  return startSequence(invokeLoop(std::move(fn), delay, period));
}

}  // namespace sl
