#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/tween/ease.h"
#include "engine/tween/property.h"

namespace sl {

// Named timelines of tweens on its object and the objects below it, with
// events at marked times that call bound operations: the opening fade that
// ends a level's opening, notices that hide themselves, menu entrances.
// Played when the object is shown (playOnShow) or on request; hiding the
// object stops it. Advanced by the engine's Tweens system.
//
// Sampling: each track holds its start value until its start time and its end
// value after it ends; of several tracks on one property of one object, the
// latest one that has started is the one that applies (before any has
// started, the earliest one).
class Clip : public Component {
 public:
  struct Track {
    std::string path;  // below the clip's object ("Panel/Title"); empty: the object itself
    TweenProperty property = TweenProperty::Alpha;  // FillAmount, MoveLocal, Move, LocalScale or Alpha
    std::optional<glm::vec3> from;  // empty: the value when the clip starts playing
    glm::vec3 to{0.0f};
    float start = 0.0f;
    float duration = 0.0f;
    Ease curve = Ease::Linear;
  };

  class Timeline {
   public:
    explicit Timeline(std::string name) : name_(std::move(name)) {}
    Timeline& track(Track t);
    Timeline& fill(std::string path, float from, float to, float start, float duration, Ease curve = Ease::Linear);
    Timeline& alpha(std::string path, float from, float to, float start, float duration, Ease curve = Ease::Linear);
    Timeline& moveLocal(std::string path, glm::vec3 from, glm::vec3 to, float start, float duration,
                        Ease curve = Ease::Linear);
    Timeline& scale(std::string path, glm::vec3 from, glm::vec3 to, float start, float duration,
                    Ease curve = Ease::Linear);
    // Events at the same time run in the order added, after the tracks have
    // been sampled at that moment.
    Timeline& event(float time, std::function<void()> fn);
    Timeline& realTime(bool on = true);
    Timeline& loop(bool on = true);

    const std::string& name() const { return name_; }
    // The last track end or event, whichever is later.
    float length() const;
    bool isRealTime() const { return realTime_; }
    bool loops() const { return loop_; }

   private:
    friend class Clip;
    struct Event {
      float time;
      std::function<void()> fn;
    };
    std::string name_;
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    bool realTime_ = false;
    bool loop_ = false;
  };

  // A new timeline; one of the same name is emptied and reused.
  Timeline& add(std::string name);
  Timeline* timeline(std::string_view name);

  bool playOnShow() const { return playOnShow_; }
  void setPlayOnShow(bool on) { playOnShow_ = on; }

  // Plays from the start (restarting one that plays); empty: the first
  // timeline added. False with a log line when unknown or hidden.
  bool play(std::string_view name = {});
  void stop();
  bool playing() const { return playing_; }
  // The timeline playing or last played; empty before the first play.
  const std::string& current() const;
  float time() const { return static_cast<float>(time_); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Tweens;
  struct Bound {
    Ref<Object> target;
    TweenProperty property;
    glm::vec3 from, to;
    float start, duration;
    Ease curve;
  };

  void bind();
  void sample(double time);
  void advance(float gameDt, float realDt);

  std::vector<std::unique_ptr<Timeline>> timelines_;
  Timeline* current_ = nullptr;
  std::vector<Bound> bound_;
  std::vector<std::vector<size_t>> groups_;  // bound tracks per target and property, by start
  std::vector<size_t> eventOrder_;
  std::vector<bool> fired_;
  double time_ = 0.0;
  bool playing_ = false;
  bool playOnShow_ = false;
  bool registered_ = false;  // in the Tweens system's list
  uint64_t generation_ = 0;
};

}  // namespace sl
