/*
 * Keeps the running tweens and playing clips and advances both once per frame. Starting a tween
 * appends an entry under a new id, and handles reach it only by looking that id up. Finishing or
 * cancelling merely marks an entry dead; the sweep at the end of onAnimate takes it out, so
 * indexes and references stay good while callbacks run.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/clip.h"

namespace sl {
namespace {

// Float frame times add up to a hair under a whole duration.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

TweenHandle TweenHandle::ease(Ease curve) const {
  if (auto* t = owner_ ? owner_->lookup(id_) : nullptr) t->curve = curve;
  return *this;
}

TweenHandle TweenHandle::realTime(bool on) const {
  if (auto* t = owner_ ? owner_->lookup(id_) : nullptr) t->realTime = on;
  return *this;
}

TweenHandle TweenHandle::delay(float seconds) const {
  if (auto* t = owner_ ? owner_->lookup(id_) : nullptr) {
    if (!std::isfinite(seconds) || seconds < 0.0f) {
      log::warning("Tween delay is not a time; no delay");
      seconds = 0.0f;
    }
    // Ignored once the tween has taken its first step, so a late call cannot freeze it halfway.
    if (!t->begun) t->delay = seconds;
  }
  return *this;
}

TweenHandle TweenHandle::onComplete(std::function<void()> fn) const {
  if (auto* t = owner_ ? owner_->lookup(id_) : nullptr) t->onComplete = std::move(fn);
  return *this;
}

// A clip that outlives the system must lose its flag, or addClip would turn it away later.
Tweens::~Tweens() {
  for (auto& ref : clips_) {
    if (Clip* c = ref.get()) c->registered_ = false;
  }
}

Tweens& Tweens::install(Engine& engine) { return engine.install<Tweens>(); }

Tweens* Tweens::find(const Engine& engine) { return engine.system<Tweens>(); }

Tweens::Tween* Tweens::lookup(TweenId id) {
  if (!id) return nullptr;
  // Newest first: handles are mostly used right after starting.
  for (auto it = tweens_.rbegin(); it != tweens_.rend(); ++it) {
    // Ids are unique, so the first match settles it. A dead entry counts as absent, which is why
    // handles stop working before the sweep.
    if ((*it)->id == id) return (*it)->dead ? nullptr : it->get();
  }
  return nullptr;
}

const Tweens::Tween* Tweens::lookup(TweenId id) const { return const_cast<Tweens*>(this)->lookup(id); }

namespace {
constexpr size_t kSpareTweens = 64;
}  // namespace

TweenHandle Tweens::start(Object& target, TweenProperty property, const glm::vec3& to, float seconds) {
  glm::vec3 probe;
  // Only checks that the target has what the property needs; the value is dropped, because step
  // reads the real start later. On failure the empty handle's setters do nothing.
  if (!readProperty(target, property, probe)) return {};
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    log::warning("Tween on \"" + target.name() + "\" duration is not a time; it ends at once");
    seconds = 0.0f;
  }
  // A pulse that restarts every second allocates nothing.
  std::unique_ptr<Tween> t;
  if (spare_.empty()) {
    t = std::make_unique<Tween>();
  } else {
    t = std::move(spare_.back());
    spare_.pop_back();
  }
  // Counting starts at 1, leaving 0 to mean no tween. A recycled Tween also gets a fresh id, so an
  // old handle cannot reach its new use.
  t->id = TweenId{nextId_++};
  t->target = &target;
  t->property = property;
  t->to = to;
  t->duration = seconds;
  const TweenId id = t->id;
  tweens_.push_back(std::move(t));
  return TweenHandle(this, id);
}

TweenHandle Tweens::fill(Object& target, float to, float seconds) {
  return start(target, TweenProperty::FillAmount, glm::vec3(to, 0.0f, 0.0f), seconds);
}

TweenHandle Tweens::moveLocal(Object& target, const glm::vec3& to, float seconds) {
  return start(target, TweenProperty::MoveLocal, to, seconds);
}

TweenHandle Tweens::move(Object& target, const glm::vec3& worldTo, float seconds) {
  return start(target, TweenProperty::Move, worldTo, seconds);
}

TweenHandle Tweens::scale(Object& target, const glm::vec3& to, float seconds) {
  return start(target, TweenProperty::LocalScale, to, seconds);
}

TweenHandle Tweens::alpha(Object& target, float to, float seconds) {
  return start(target, TweenProperty::Alpha, glm::vec3(to, 0.0f, 0.0f), seconds);
}

TweenHandle Tweens::punchScale(Object& target, const glm::vec3& amount, float seconds) {
  return start(target, TweenProperty::PunchScale, amount, seconds);
}

TweenHandle Tweens::value(Object& owner, float from, float to, float seconds, std::function<void(float)> fn) {
  TweenHandle h = start(owner, TweenProperty::Value, glm::vec3(to, 0.0f, 0.0f), seconds);
  if (Tween* t = lookup(h.id())) {
    // Set here because step does not read a start value for this property.
    t->from = glm::vec3(from, 0.0f, 0.0f);
    t->onValue = std::move(fn);
  }
  return h;
}

void Tweens::cancel(TweenId id) {
  if (Tween* t = lookup(id)) t->dead = true;
}

void Tweens::cancelAll(Object& target) {
  for (auto& t : tweens_) {
    if (t->target.get() == &target) t->dead = true;
  }
}

bool Tweens::isTweening(const Object& target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const auto& t) { return !t->dead && t->target.get() == &target; });
}

bool Tweens::isRunning(TweenId id) const { return lookup(id) != nullptr; }

size_t Tweens::count() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->dead; }));
}

void Tweens::addClip(Clip& clip) {
  if (clip.registered_) return;
  clip.registered_ = true;
  clips_.emplace_back(&clip);
}

void Tweens::step(Tween& t, double dt) {
  Object* o = t.target.get();
  if (!o) {
    t.dead = true;  // the target is gone: no callback, it may point at it
    return;
  }
  if (t.delay > 0.0) {
    t.delay -= dt;
    if (t.delay > 0.0) return;
    // With a delay of 0.25 and a frame of 0.375, delay drops to -0.125 and the tween moves on by
    // 0.125 in this same frame.
    dt = -t.delay;  // what is left of this frame after the delay
    t.delay = 0.0;
  }
  if (!t.begun) {
    t.begun = true;
    // Can still fail if the widget went away after the start; the tween then ends without its
    // completion callback.
    if (t.property != TweenProperty::Value && !readProperty(*o, t.property, t.from)) {
      t.dead = true;
      return;
    }
  }
  t.elapsed += dt;
  const bool done = t.elapsed + kTimeEpsilon >= t.duration;
  // A zero duration is done at once, so the division is never reached with it.
  const float k = done ? 1.0f : static_cast<float>(t.elapsed / t.duration);

  glm::vec3 v;
  if (t.property == TweenProperty::PunchScale) {
    v = done ? t.from : t.from + t.to * punchCurve(k);
  } else {
    v = done ? t.to : t.from + (t.to - t.from) * ease(t.curve, k);
  }
  if (t.property == TweenProperty::Value) {
    if (t.onValue) {
      const std::function<void(float)> fn = t.onValue;
      fn(v.x);
    }
  } else {
    writeProperty(*o, t.property, v);
  }
  // The value callback may have cancelled this tween during its last step; completion is then
  // skipped.
  if (!done || t.dead) return;
  // Marked before the callback runs, so inside it the tween no longer counts as running and
  // cancelling it has no effect.
  t.dead = true;
  const std::function<void()> fn = std::move(t.onComplete);
  if (fn) fn();
}

void Tweens::onAnimate() {
  const Clock& clock = engine_.clock();
  const double gameDt = clock.deltaTime();
  const double realDt = clock.unscaledDeltaTime();

  // Index loops over what exists now: callbacks may start tweens (they take
  // their first step next frame) and cancel any, including this one.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // The reference is to the heap object, not the vector slot, so it survives a callback whose
    // new tween makes the vector grow.
    Tween& t = *tweens_[i];
    if (!t.dead) step(t, t.realTime ? realDt : gameDt);
  }
  const size_t m = clips_.size();
  for (size_t i = 0; i < m; ++i) {
    if (Clip* c = clips_[i].get()) c->advance(static_cast<float>(gameDt), static_cast<float>(realDt));
  }

  // Packs the live entries to the front in their order, which matters because later tweens write
  // over earlier ones on the same property.
  size_t kept = 0;
  for (auto& t : tweens_) {
    if (!t->dead) {
      // Until the first dead entry this moves a pointer onto itself, which unique_ptr permits.
      tweens_[kept++] = std::move(t);
    } else if (spare_.size() < kSpareTweens) {
      *t = Tween{};  // lets go of its target and callbacks now
      spare_.push_back(std::move(t));
    }
  }
  tweens_.resize(kept);
  // Clearing the flag on removal lets addClip list the clip again at its next play.
  std::erase_if(clips_, [](const Ref<Clip>& ref) {
    Clip* c = ref.get();
    if (c && c->playing_) return false;
    if (c) c->registered_ = false;
    return true;
  });
}

}  // namespace sl
