/*
 * Drives the video promotion handler with real clips, from the descriptor download to the small
 * looping promo, the fullscreen video and its closing still. The suite makes one clip longer and
 * one shorter than the 5 s after which skipping is allowed, so a test chooses by clip whether the
 * skip button can appear. Files are fetched with settle(), and playback then runs through play(),
 * which gives the decoder real time between frames. Still images are 16 + index pixels wide, which
 * tells the apps apart.
 */
#include <gtest/gtest.h>

#include "engine/media/live_picture.h"
#include "engine/media/video_player.h"
#include "game/promo/video_cross_promotion_handler.h"
#include "game/scenes/promo_panels.h"
#include "promo/promo_fixture.h"

namespace {

namespace fs = std::filesystem;
using game::VideoCrossPromotionHandler;

class VideoPromo : public PromoFixture {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's folder. The
    // clips are shared by the whole suite and only read by the tests.
    videos_ = fs::temp_directory_path() / ("stuntline-promo-videos-" + std::to_string(getpid()));
    fs::create_directories(videos_);
    ASSERT_TRUE(testmedia::makeVideo(videos_ / "long.mp4", 32, 24, 7.0, 10)) << "the ffmpeg tool is missing";
    ASSERT_TRUE(testmedia::makeVideo(videos_ / "short.mp4", 32, 24, 1.0, 10));
  }
  static void TearDownTestSuite() { fs::remove_all(videos_); }
  static std::string bytesOf(const std::string& name) {
    std::ifstream in(videos_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // IsFullScreen is the text "Yes" or "No", not a JSON boolean.
  nlohmann::json videoApp(int i, const std::string& fullScreen) const {
    return {{"AppTitle", "App " + std::to_string(i)},
            {"VideoURL", server.url("/video" + std::to_string(i) + ".mp4")},
            {"ImageURL", server.url("/still" + std::to_string(i) + ".png")},
            {"Id", "com.maker.app" + std::to_string(i)},
            {"IsFullScreen", fullScreen}};
  }
  void serve(int count, const std::string& video = "long.mp4") {
    for (int i = 0; i < count; ++i) {
      server.setBody("/video" + std::to_string(i) + ".mp4", bytesOf(video));
      server.setBody("/still" + std::to_string(i) + ".png", icon(i));
    }
  }
  // newRun() has to come first, since it creates both the engine and the canvas the promo is built
  // on. It also invalidates a handler returned earlier.
  VideoCrossPromotionHandler& handler(const std::string& url) {
    newRun();
    auto& h = game::buildVideoPromo(*engine, canvas, {0, 0});
    h.configFileUrl = url;
    return h;
  }
  // Frames with a little real time each, so the decoder keeps pace.
  void play(const std::function<bool()>& going, std::chrono::seconds bound = std::chrono::seconds(20)) {
    // Running into the time limit ends the loop without a failure, so callers check the state they
    // waited for afterwards.
    auto end = std::chrono::steady_clock::now() + bound;
    while (going() && std::chrono::steady_clock::now() < end) {
      engine->frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Gives -1 when no picture is registered under the key, which no expected width can equal.
  static int pictureWidth(const std::string& key) {
    const auto* e = sl::media::LivePicture::find(key);
    return e ? e->pixels.width : -1;
  }
  static inline fs::path videos_;
};

TEST_F(VideoPromo, SkipShowsAtTheFirstFrameAfterTimeToShowSkipThenTheStillImageWithClose) {
  server.setBody("/desc.json", descriptor(1, {videoApp(0, "Yes"), videoApp(1, "Yes")}));
  serve(2);
  auto& h = handler(server.url("/desc.json"));
  settle();
  EXPECT_EQ(file("VideoCrossPromo_0.mp4"), bytesOf("long.mp4"));
  EXPECT_EQ(file("ImageCrossPromo_1.png"), icon(1));
  // Every app is a fullscreen one: no small promo.
  EXPECT_FALSE(h.PromoVideoImage->object().activeSelf());
  EXPECT_FALSE(h.CrossPromoVideoPlayer->isPlaying());

  h.PlayFullScreenPromoVideo();
  ASSERT_TRUE(h.isFullScreenPlaying);
  ASSERT_TRUE(h.FullScreenVideoPromoImage->object().activeInHierarchy());
  EXPECT_EQ(h.FullScreenVideoPromoImage->picture(), h.FullScreenPromoPlayer->pictureKey());
  // Either of the two apps may be picked, so the later checks on the still and the store page are
  // worked out from this index.
  const int app = h.fullScreenApp;
  ASSERT_GE(app, 0);
  double before = 0.0;
  auto skip = [&] { return h.FullScreenPromoSkipButton->object().activeSelf(); };
  // The time is stored only while the button is hidden, so when the loop ends "before" is the
  // position one frame before the button came up.
  play([&] {
    if (skip()) return false;
    before = h.FullScreenPromoPlayer->time();
    return true;
  });
  ASSERT_TRUE(skip());
  EXPECT_LE(before, 5.0);
  EXPECT_GT(h.FullScreenPromoPlayer->time(), 5.0);
  // One frame is 0.0167 s, so 0.02 allows a single step. Together with the two checks above this
  // pins the button to the very frame that crosses 5 s, for example from 4.99 to 5.007.
  EXPECT_LT(h.FullScreenPromoPlayer->time() - before, 0.02);  // one frame later
  EXPECT_GE(h.FullScreenPromoPlayer->frame(), 0);
  EXPECT_FALSE(h.FullScreenAdCloseButton->object().activeSelf());

  // Skipping ends the video at once and swaps the skip button for the close button. The still
  // takes the video's place in the same image.
  ASSERT_TRUE(h.FullScreenPromoSkipButton->activate());
  EXPECT_FALSE(h.isFullScreenPlaying);
  EXPECT_FALSE(h.FullScreenPromoPlayer->isPlaying());
  EXPECT_FALSE(skip());
  EXPECT_TRUE(h.FullScreenAdCloseButton->object().activeSelf());
  EXPECT_EQ(pictureWidth(h.FullScreenVideoPromoImage->picture()), 16 + app);  // that app's still image

  // The store button opens the page of the app that was shown.
  h.FullScreenVideoPromoImage->object().get<sl::Button>()->activate();
  ASSERT_EQ(engine->platform().openedUrls().size(), 1u);
  EXPECT_EQ(engine->platform().openedUrls()[0],
            "https://stuntline.example/store/details?id=com.maker.app" + std::to_string(app));
  // Closing hides the image as well as the button.
  ASSERT_TRUE(h.FullScreenAdCloseButton->activate());
  EXPECT_FALSE(h.FullScreenVideoPromoImage->object().activeSelf());
  EXPECT_FALSE(h.FullScreenAdCloseButton->object().activeSelf());
}

TEST_F(VideoPromo, TheSmallPromoLoopsAnAppThatIsNotFullscreenAndTheFullscreenOneTheOther) {
  server.setBody("/desc.json", descriptor(1, {videoApp(0, "No"), videoApp(1, "Yes")}));
  serve(2, "short.mp4");
  auto& h = handler(server.url("/desc.json"));
  settle();
  EXPECT_EQ(server.count("/still0.png"), 0);  // stills only for fullscreen apps
  EXPECT_EQ(server.count("/still1.png"), 1);
  // With one app of each kind there is no chance in the picks: app 0 is the only one for the small
  // promo and app 1 the only one for fullscreen.
  EXPECT_EQ(h.randomNumberofApps, 0);
  EXPECT_EQ(h.id, "com.maker.app0");
  ASSERT_TRUE(h.PromoVideoImage->object().activeSelf());
  EXPECT_EQ(h.PromoVideoImage->picture(), h.CrossPromoVideoPlayer->pictureKey());
  // Far beyond the clip's single second, where a player that did not loop would have stopped.
  play([&] { return h.CrossPromoVideoPlayer->time() < 2.5; });
  EXPECT_TRUE(h.CrossPromoVideoPlayer->isPlaying());  // a 1 s video, looping
  h.PromoVideoImage->object().get<sl::Button>()->activate();
  ASSERT_EQ(engine->platform().openedUrls().size(), 1u);
  EXPECT_EQ(engine->platform().openedUrls()[0], "https://stuntline.example/store/details?id=com.maker.app0");

  // The fullscreen video plays to its end: no skip before 5 s, then the
  // still image and the close button.
  for (int run = 0; run < 2; ++run) {
    h.PlayFullScreenPromoVideo();
    EXPECT_EQ(h.fullScreenApp, 1);
    play([&] { return h.isFullScreenPlaying; });
    EXPECT_FALSE(h.isFullScreenPlaying);
    EXPECT_FALSE(h.FullScreenPromoSkipButton->object().activeSelf());
    EXPECT_TRUE(h.FullScreenAdCloseButton->object().activeSelf());
    // 16 + 1, the still of app 1.
    EXPECT_EQ(pictureWidth(h.FullScreenVideoPromoImage->picture()), 17);
  }
}

TEST_F(VideoPromo, AVideoThatCannotPlayEndsAtOnceWithTheCloseButton) {
  server.setBody("/desc.json", descriptor(1, {videoApp(0, "Yes")}));
  // Both files of the only app are unusable: the video is missing and the still does not decode.
  // The descriptor itself is fine, so the app can still be picked for fullscreen.
  server.set("/video0.mp4", {.status = 404});
  server.setBody("/still0.png", "not an image");
  sl::LogCapture logs;
  auto& h = handler(server.url("/desc.json"));
  settle();
  EXPECT_TRUE(logs.contains("SelfCrossPromo: video URL: " + server.url("/video0.mp4")));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: WWW error: HTTP 404"));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: Failded to load videos"));
  h.PlayFullScreenPromoVideo();
  // Shorter than the default limit, since there is nothing to play. The player must not be left
  // waiting with no button to leave by.
  play([&] { return h.isFullScreenPlaying; }, std::chrono::seconds(5));
  EXPECT_FALSE(h.isFullScreenPlaying);
  EXPECT_TRUE(h.FullScreenAdCloseButton->object().activeSelf());
}

TEST_F(VideoPromo, ANewerListDeletesTheVideoAndStillOfEveryDroppedApp) {
  // The state of an earlier run: version 1 with three apps, each with its video and still. The
  // server then offers version 2 with app 0 alone.
  write("VideoCrossPromotion.json", descriptor(1, {videoApp(0, "Yes"), videoApp(1, "Yes"), videoApp(2, "Yes")}));
  for (int i = 0; i < 3; ++i) {
    write("VideoCrossPromo_" + std::to_string(i) + ".mp4", bytesOf("short.mp4"));
    write("ImageCrossPromo_" + std::to_string(i) + ".png", icon(i));
  }
  server.setBody("/desc.json", descriptor(2, {videoApp(0, "Yes")}));
  serve(1, "short.mp4");
  handler(server.url("/desc.json"));
  settle();
  // App 0 keeps its place in the list and has a cached video, but a newer list fetches it again
  // all the same.
  EXPECT_EQ(server.count("/video0.mp4"), 1);
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(exists("VideoCrossPromo_" + std::to_string(i) + ".mp4"));
    EXPECT_FALSE(exists("ImageCrossPromo_" + std::to_string(i) + ".png"));
  }
}

TEST_F(VideoPromo, AnEmptyUrlSwitchesTheFeatureOff) {
  sl::LogCapture logs;
  auto& h = handler("");
  engine->frame(1.0 / 60);
  EXPECT_FALSE(h.object().activeSelf());
  EXPECT_TRUE(logs.contains("VideoCrossPromotion Disabled."));
  h.PlayFullScreenPromoVideo();  // no descriptor: nothing happens
  EXPECT_FALSE(h.isFullScreenPlaying);
  // The idle frames give a late download the chance to show up before the requests are checked.
  settle();
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
