/*
 * Tests the clip synthesiser and the global volume through static calls, then steps AudioSource
 * components through engine frames with no output device. The engine's frames supply the elapsed
 * time, so playback can be checked without sound. Global volume outlives an engine, so the test
 * that changes it puts the old value back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

TEST(Audio, EveryClipIsSynthesisedAtItsLength) {
  const int rate = 22050;
  for (const std::string& name : sl::Audio::clipNames()) {
    SCOPED_TRACE(name);
    auto pcm = sl::Audio::synthesize(name, rate);
    // Allows two samples of rounding, about 0.09 ms at this rate.
    EXPECT_NEAR(static_cast<double>(pcm.size()) / rate, sl::Audio::clipLength(name), 1.0 / rate * 2);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 2000) << "silent";
  }
  EXPECT_TRUE(sl::Audio::synthesize("nope", rate).empty());
  EXPECT_EQ(sl::Audio::clipLength("nope"), 0.0);
}

TEST(Audio, LoopingClipsJoinWithoutAClick) {
  for (const char* name : {"engine", "music"}) {
    SCOPED_TRACE(name);
    auto pcm = sl::Audio::synthesize(name, 44100);
    ASSERT_GT(pcm.size(), 2u);
    // The jump from the last sample back to the first is no bigger than a
    // typical step inside the clip.
    double typical = 0;
    // The bound is the largest step between neighbouring samples, so the wrap from last to first
    // must be no steeper than the clip's own steepest point.
    for (size_t i = 1; i < pcm.size(); ++i) typical = std::max(typical, std::abs(double(pcm[i]) - pcm[i - 1]));
    EXPECT_LE(std::abs(double(pcm.front()) - pcm.back()), typical);
  }
}

TEST(Audio, GlobalVolumeIsClamped) {
  const float before = sl::Audio::globalVolume();
  sl::Audio::setGlobalVolume(2.0f);
  EXPECT_EQ(sl::Audio::globalVolume(), 1.0f);
  sl::Audio::setGlobalVolume(-1.0f);
  EXPECT_EQ(sl::Audio::globalVolume(), 0.0f);
  // The volume is already 0 here; the check rules out NaN being stored, since NaN compares equal
  // to nothing.
  sl::Audio::setGlobalVolume(std::nanf(""));
  EXPECT_EQ(sl::Audio::globalVolume(), 0.0f);
  sl::Audio::setGlobalVolume(before);
}

// Without a device a source keeps the same state and timing, on real time.
TEST(AudioSource, PlaysForItsClipLengthInRealTimeAndStopsWhenHidden) {
  sl::Engine engine;
  auto& o = engine.create("Click");
  auto& src = o.add<sl::AudioSource>("coin");
  EXPECT_FALSE(src.isPlaying());
  src.play();
  EXPECT_TRUE(src.isPlaying());
  engine.clock().setTimeScale(0.0001f);  // paused: a click still ends
  // Twelve frames are 0.2 real seconds but only 0.00002 game seconds. The clip is still playing at
  // 0.2 s and over by 0.4 s, which only real time can explain.
  for (int i = 0; i < 12; ++i) engine.frame(1.0 / 60.0);
  EXPECT_TRUE(src.isPlaying());
  for (int i = 0; i < 12; ++i) engine.frame(1.0 / 60.0);
  EXPECT_FALSE(src.isPlaying());

  auto& music = o.add<sl::AudioSource>("music", true);
  music.play();
  for (int i = 0; i < 600; ++i) engine.frame(1.0 / 60.0);
  EXPECT_TRUE(music.isPlaying());
  o.setActive(false);
  EXPECT_FALSE(music.isPlaying());
  music.setPlayOnEnable(true);
  o.setActive(true);
  EXPECT_TRUE(music.isPlaying());
}

TEST(AudioSource, BadValuesAreRefusedOrClamped) {
  sl::Engine engine;
  sl::LogCapture logs;
  auto& src = engine.create("S").add<sl::AudioSource>("missing-clip");
  src.play();
  EXPECT_FALSE(src.isPlaying());
  EXPECT_TRUE(logs.contains("missing-clip"));
  src.setVolume(0.5f);
  // NaN leaves the earlier 0.5 in place, whereas 3.0 below is pulled down to the limit of 1.
  src.setVolume(std::nanf(""));
  EXPECT_EQ(src.volume(), 0.5f);
  src.setVolume(3.0f);
  EXPECT_EQ(src.volume(), 1.0f);
  src.setPitch(10.0f);
  EXPECT_EQ(src.pitch(), 4.0f);
  // One-shots wait for a device in a short queue, never growing without one.
  for (int i = 0; i < 100; ++i) src.playOneShot("click");
  // A hundred requests leave at most 16 waiting.
  EXPECT_LE(sl::Audio::takeOneShots().size(), 16u);
}

}  // namespace
