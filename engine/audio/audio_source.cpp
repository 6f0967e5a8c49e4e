/*
 * Keeps the playback state of a sound on an object. Setters bound the values, play() arms a
 * countdown that update() runs down, and the serial moves on for a started or stopped playback so
 * the audio device can follow. Enabled sources share one process-wide list, joined in onEnable and
 * left in onDisable or on destruction, which live() exposes.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/live_list.h"
#include "engine/core/log.h"
#include "engine/time/clock.h"

namespace sl {
namespace {
std::vector<AudioSource*>& liveList() {
  static std::vector<AudioSource*> list;
  return list;
}
}  // namespace

AudioSource::~AudioSource() { unlist(); }

const std::vector<AudioSource*>& AudioSource::live() { return liveList(); }

void AudioSource::setClip(std::string clip) {
  if (clip == clip_) return;
  clip_ = std::move(clip);
  // A changed clip restarts from its beginning; setting the same clip again leaves playback alone.
  if (playing_) play();
}

void AudioSource::setVolume(float volume) {
  // NaN fails both comparisons in std::clamp and would pass straight through it.
  if (std::isnan(volume)) {
    log::warning("AudioSource: volume is not a number; kept " + std::to_string(volume_));
    return;
  }
  volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::setPitch(float pitch) {
  if (std::isnan(pitch)) return;
  pitch_ = std::clamp(pitch, 0.25f, 4.0f);
}

void AudioSource::play() {
  if (!Audio::hasClip(clip_)) {
    log::warning("AudioSource: no clip named \"" + clip_ + "\" on " + object().name());
    playing_ = false;
    return;
  }
  playing_ = true;
  // The pitch is at least 0.25, so the division is sound. A 2 s clip at pitch 0.5 lasts 4 s.
  remaining_ = loop_ ? std::numeric_limits<double>::infinity() : Audio::clipLength(clip_) / pitch_;
  ++playSerial_;
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  ++playSerial_;
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
  if (!Audio::hasClip(clip)) {
    log::warning("AudioSource: no clip named \"" + clip + "\"");
    return;
  }
  Audio::queueOneShot(clip, std::clamp(volume_ * volumeScale, 0.0f, 1.0f));
}

bool AudioSource::isPlaying() const { return playing_; }

void AudioSource::onEnable() {
  joinLiveList(liveList(), *this, &AudioSource::liveIndex_);
  if (playOnEnable_) play();
}

void AudioSource::onDisable() {
  stop();
  unlist();
}

void AudioSource::update() {
  if (!playing_ || loop_) return;
  // Sound runs on real time: a pause does not stretch a click.
  remaining_ -= clock().unscaledDeltaTime();
  // Running out leaves the serial alone: it is not a new request.
  if (remaining_ <= 0.0) playing_ = false;
}

void AudioSource::unlist() {
  leaveLiveList(liveList(), *this, &AudioSource::liveIndex_);
}

}  // namespace sl
