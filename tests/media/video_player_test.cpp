/*
 * Plays short generated clips through VideoPlayer on a real engine and checks its clock, frame
 * numbers, looping, failures and early stops. The clips are made once for the whole suite, while
 * each test gets its own engine and adds players to it. Tests move time on by calling
 * engine.frame, mostly through runWhile, which also sleeps a little so that decoding can keep up.
 */
#include "engine/media/video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "media/media_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class VideoPlayerTest : public ::testing::Test {
 protected:
  // Encoding needs an external tool, so both clips are made once and shared. The process id in the
  // folder name keeps test processes running at the same time apart.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("stuntline-video-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    ASSERT_TRUE(testmedia::makeVideo(dir_ / "clip.mp4", 64, 48, 2.0, 30)) << "the ffmpeg tool is missing";
    ASSERT_TRUE(testmedia::makeVideo(dir_ / "tail-index.mp4", 64, 48, 2.0, 30, true));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  sl::media::VideoPlayer& player(const fs::path& file, bool loop = false) {
    auto& p = engine.create("video").add<sl::media::VideoPlayer>();
    p.setPath(file);
    p.setLooping(loop);
    p.play();
    return p;
  }
  // 1/60 s frames with a little real time each, so the decoder keeps pace
  // as it would in a window; bounded in real time.
  void runWhile(const std::function<bool()>& going, std::chrono::seconds bound = 15s) {
    // The bound only ends the loop and reports nothing, so the expectations after each call must
    // catch a player that never got there.
    auto end = std::chrono::steady_clock::now() + bound;
    while (going() && std::chrono::steady_clock::now() < end) {
      engine.frame(1.0 / 60);
      std::this_thread::sleep_for(2ms);
    }
  }
  // Keeps the leading share of the bytes, so 0.5 of a 1001-byte file leaves 500. The copy gets a
  // "cut-" name, because the source clip is shared with other tests.
  fs::path copyTruncated(const fs::path& from, double keep) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::path to = dir_ / ("cut-" + from.filename().string());
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * keep));
    return to;
  }

  static inline fs::path dir_;
  sl::Engine engine;
};

TEST_F(VideoPlayerTest, PlaysOnTheFrameClockOntoALivePictureAndEnds) {
  auto& p = player(dir_ / "clip.mp4");
  EXPECT_EQ(p.frame(), -1);
  runWhile([&] { return p.frame() < 0; });
  ASSERT_GE(p.frame(), 0);
  // 2 seconds at 30 frames a second.
  EXPECT_EQ(p.frameCount(), 60);
  EXPECT_EQ(p.picture().pixels().width, 64);
  EXPECT_EQ(p.picture().pixels().height, 48);
  const auto* entry = sl::media::LivePicture::find(p.pictureKey());
  ASSERT_NE(entry, nullptr);
  runWhile([&] { return p.isPlaying(); });
  EXPECT_TRUE(p.ended());
  EXPECT_FALSE(p.failed());
  // Once ended, frame() equals the count, 60, which is one past the last index, 59.
  EXPECT_EQ(p.frame(), p.frameCount());
  EXPECT_GE(p.time(), 2.0);
}

TEST_F(VideoPlayerTest, TimeFollowsTheRealFrameClockEvenWhilePaused) {
  // With this scale, 30 frames of 1/60 s are 0.00005 s of scaled time, so reading 0.5 shows that
  // the player follows unscaled time.
  engine.clock().setTimeScale(0.0001f);
  auto& p = player(dir_ / "clip.mp4");
  for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);
  EXPECT_NEAR(p.time(), 0.5, 1e-6);
}

TEST_F(VideoPlayerTest, LoopsWhenAskedTo) {
  auto& p = player(dir_ / "clip.mp4", true);
  // The clip lasts 2 seconds, so reaching 3.0 means that time() keeps counting across the loop
  // instead of starting again at zero.
  runWhile([&] { return p.time() < 3.0; });
  EXPECT_TRUE(p.isPlaying());
  EXPECT_FALSE(p.ended());
  runWhile([&] { return p.frame() < 0 || p.frame() > 40; });  // into the second pass
  EXPECT_LT(p.frame(), 60);
}

TEST_F(VideoPlayerTest, FilesThatCannotPlayEndAsFailedWithoutHanging) {
  std::ofstream(dir_ / "junk.mp4") << "<html>404</html>";
  struct Case {
    const char* what;
    fs::path file;
  };
  std::vector<Case> cases = {
      {"missing", dir_ / "nothing.mp4"},
      {"not a video", dir_ / "junk.mp4"},
      {"index at the end, cut off", copyTruncated(dir_ / "tail-index.mp4", 0.5)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case, so a message logged by an earlier file cannot satisfy this
    // one.
    sl::LogCapture logs;
    auto& p = player(c.file);
    runWhile([&] { return p.isPlaying(); });
    EXPECT_TRUE(p.failed());
    EXPECT_TRUE(p.ended());
    EXPECT_TRUE(logs.contains("Video: cannot play"));
  }
  // A cut-off file whose index comes first plays what it holds, then ends.
  auto& p = player(copyTruncated(dir_ / "clip.mp4", 0.5));
  runWhile([&] { return p.isPlaying(); });
  EXPECT_TRUE(p.ended());
  EXPECT_EQ(p.frame(), p.frameCount());
  sl::media::VideoLimits tiny;
  tiny.maxSide = 32;
  auto& big = player(dir_ / "clip.mp4");
  // player() has already called play(), so the limits are set afterwards and play() is called
  // again. The 64-pixel width then exceeds the limit of 32.
  big.setLimits(tiny);
  big.play();
  runWhile([&] { return big.isPlaying(); });
  EXPECT_TRUE(big.failed());
}

TEST_F(VideoPlayerTest, StoppingOrDestroyingMidPlayNeverWaits) {
  auto& a = player(dir_ / "clip.mp4");
  auto& b = player(dir_ / "clip.mp4");
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
  a.stop();
  EXPECT_FALSE(a.isPlaying());
  engine.destroy(b.object());
  // Runs on with one player stopped and the other's object destroyed, both while their clips were
  // under way.
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
}

}  // namespace
