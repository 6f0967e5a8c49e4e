/*
 * Plays named timelines of property tracks and timed events on objects. play() picks a timeline
 * and calls bind(), which turns paths into targets, groups tracks that share a target and
 * property, and orders the events; it then applies the pose at time zero. Each advance() moves the
 * time on, samples every group and fires the events that are due. A generation number, raised when
 * playback starts or stops, tells advance() that an event has changed the playback under it.
 */
#include "engine/tween/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"

namespace sl {
namespace {

constexpr double kTimeEpsilon = 1e-6;

// NaN, infinite and negative times all become 0.
float sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

Clip::Timeline& Clip::Timeline::track(Track t) {
  if (t.property == TweenProperty::PunchScale || t.property == TweenProperty::Value) {
    log::warning("Clip \"" + name_ + "\": punch and value tracks are not supported; track left out");
    return *this;
  }
  t.start = sanitize(t.start);
  t.duration = sanitize(t.duration);
  tracks_.push_back(std::move(t));
  return *this;
}

Clip::Timeline& Clip::Timeline::fill(std::string path, float from, float to, float start, float duration,
                                     Ease curve) {
  return track({std::move(path), TweenProperty::FillAmount, glm::vec3(from, 0, 0), glm::vec3(to, 0, 0), start,
                duration, curve});
}

Clip::Timeline& Clip::Timeline::alpha(std::string path, float from, float to, float start, float duration,
                                      Ease curve) {
  return track({std::move(path), TweenProperty::Alpha, glm::vec3(from, 0, 0), glm::vec3(to, 0, 0), start, duration,
                curve});
}

Clip::Timeline& Clip::Timeline::moveLocal(std::string path, glm::vec3 from, glm::vec3 to, float start,
                                          float duration, Ease curve) {
  return track({std::move(path), TweenProperty::MoveLocal, from, to, start, duration, curve});
}

Clip::Timeline& Clip::Timeline::scale(std::string path, glm::vec3 from, glm::vec3 to, float start, float duration,
                                      Ease curve) {
  return track({std::move(path), TweenProperty::LocalScale, from, to, start, duration, curve});
}

Clip::Timeline& Clip::Timeline::event(float time, std::function<void()> fn) {
  events_.push_back({sanitize(time), std::move(fn)});
  return *this;
}

Clip::Timeline& Clip::Timeline::realTime(bool on) {
  realTime_ = on;
  return *this;
}

Clip::Timeline& Clip::Timeline::loop(bool on) {
  loop_ = on;
  return *this;
}

// A track starting at 0.5 s for 1 s and an event at 2 s give 2, so a late event prolongs the clip.
float Clip::Timeline::length() const {
  float len = 0.0f;
  for (const Track& t : tracks_) len = std::max(len, t.start + t.duration);
  for (const Event& e : events_) len = std::max(len, e.time);
  return len;
}

// An existing name is rebuilt in place, so its address stays valid. If it is current it is stopped
// first, because the bound tracks and event order were made from the old contents.
Clip::Timeline& Clip::add(std::string name) {
  if (Timeline* existing = timeline(name)) {
    if (existing == current_) stop();
    *existing = Timeline(std::move(name));
    return *existing;
  }
  timelines_.push_back(std::make_unique<Timeline>(std::move(name)));
  return *timelines_.back();
}

Clip::Timeline* Clip::timeline(std::string_view name) {
  for (auto& t : timelines_) {
    if (t->name_ == name) return t.get();
  }
  return nullptr;
}

const std::string& Clip::current() const {
  static const std::string none;
  return current_ ? current_->name_ : none;
}

// An empty name picks the timeline added first. Events at time zero do not fire here but in the
// first advance().
bool Clip::play(std::string_view name) {
  Timeline* tl = name.empty() ? (timelines_.empty() ? nullptr : timelines_.front().get()) : timeline(name);
  if (!tl) {
    log::warning("Clip on \"" + object().name() + "\" has no animation \"" + std::string(name) + "\"");
    return false;
  }
  if (!object().activeInHierarchy() || !enabled()) {
    log::warning("Clip \"" + tl->name_ + "\" on \"" + object().name() + "\" not played: it is hidden");
    return false;
  }
  current_ = tl;
  ++generation_;
  time_ = 0.0;
  playing_ = true;
  bind();
  sample(0.0);
  Tweens::of(engine()).addClip(*this);
  return true;
}

void Clip::stop() {
  if (!playing_) return;
  playing_ = false;
  ++generation_;
}

void Clip::onEnable() {
  if (playOnShow_ && !timelines_.empty()) play();
}

void Clip::onDisable() { stop(); }

void Clip::bind() {
  bound_.clear();
  groups_.clear();
  for (const Track& t : current_->tracks_) {
    Object* target = t.path.empty() ? &object() : object().find(t.path);
    if (!target) {
      log::warning("Clip \"" + current_->name_ + "\" on \"" + object().name() + "\": no object \"" + t.path +
                   "\"; track left out");
      continue;
    }
    glm::vec3 from{0.0f};
    // Without a from of its own, a track starts from the value the property has now, when play()
    // binds it, not when the track begins.
    if (!readProperty(*target, t.property, from)) continue;
    if (t.from) from = *t.from;
    bound_.push_back({target, t.property, from, t.to, t.start, t.duration, t.curve});
  }
  // Group by target and property, each group by start time.
  std::vector<size_t> order(bound_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bound_[a].start < bound_[b].start; });
  for (size_t i : order) {
    auto same = [&](const std::vector<size_t>& g) {
      return bound_[g.front()].target == bound_[i].target && bound_[g.front()].property == bound_[i].property;
    };
    auto it = std::find_if(groups_.begin(), groups_.end(), same);
    if (it == groups_.end()) {
      groups_.push_back({i});
    } else {
      it->push_back(i);
    }
  }
  const auto& events = current_->events_;
  eventOrder_.resize(events.size());
  for (size_t i = 0; i < events.size(); ++i) eventOrder_[i] = i;
  std::stable_sort(eventOrder_.begin(), eventOrder_.end(),
                   [&](size_t a, size_t b) { return events[a].time < events[b].time; });
  fired_.assign(events.size(), false);
}

// Only the last started track of a group is written, so tracks on one property do not fight. With
// tracks at 0 and 2 s, each 1 s long, 1.5 s holds the first one's end and 2.5 s is halfway through
// the second.
void Clip::sample(double time) {
  for (const auto& group : groups_) {
    size_t pick = group.front();
    for (size_t i : group) {
      if (bound_[i].start <= time + kTimeEpsilon) pick = i;
    }
    const Bound& b = bound_[pick];
    Object* target = b.target.get();
    if (!target) continue;
    float k = 1.0f;
    if (b.duration > 0.0f) {
      k = static_cast<float>(std::clamp((time - b.start) / b.duration, 0.0, 1.0));
    } else if (time + kTimeEpsilon < b.start) {
      k = 0.0f;
    }
    // The end value is taken directly, so it is exact whatever the curve returns at 1.
    const glm::vec3 v = k >= 1.0f ? b.to : b.from + (b.to - b.from) * ease(b.curve, k);
    writeProperty(*target, b.property, v);
  }
}

void Clip::advance(float gameDt, float realDt) {
  if (!playing_ || !current_) return;
  // Events run outside code, so the generation and a Ref to this clip are kept to notice a
  // restart, stop or destruction.
  const uint64_t generation = generation_;
  Ref<Clip> self(this);
  const double length = current_->length();
  time_ += current_->realTime_ ? realDt : gameDt;
  const bool ended = time_ + kTimeEpsilon >= length;
  const bool loops = current_->loop_ && length > 0.0;
  if (ended && !loops) time_ = length;
  sample(std::min(time_, length));

  for (size_t k = 0; k < eventOrder_.size(); ++k) {
    const size_t i = eventOrder_[k];
    if (fired_[i] || current_->events_[i].time > time_ + kTimeEpsilon) continue;
    fired_[i] = true;
    // A copy: the event may replace this very timeline.
    const std::function<void()> fn = current_->events_[i].fn;
    if (fn) fn();
    // Hidden, stopped, restarted or destroyed by the event.
    if (!self || generation_ != generation || !playing_) return;
  }
  if (!ended) return;
  if (loops) {
    // A 2 s loop that reached 2.3 s goes on from 0.3 s. This frame showed the end pose and fired
    // the events still left; those up to 0.3 s fire in the next advance().
    time_ = std::fmod(time_, length);
    fired_.assign(fired_.size(), false);
  } else {
    playing_ = false;
  }
}

}  // namespace sl
