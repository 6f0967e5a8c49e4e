/*
 * Runs the icon promotion handlers against a loopback server and a temporary data folder, and
 * checks what ends up on disk, on screen, in the log and in the list of opened URLs. A typical
 * test prepares the cache and the server's answers, starts a run, lets settle() play frames until
 * downloads stop, then compares. The data folder outlives a run but the engine does not, which is
 * how a second start is played. Icon width and bytes depend on the app's index, so a picture or
 * file can be traced back to its app.
 */
#include <gtest/gtest.h>

#include "engine/media/live_picture.h"
#include "game/promo/cross_promo_descriptor.h"
#include "game/promo/fullscreen_cross_promotion_handler.h"
#include "game/promo/self_cross_promotion_handler.h"
#include "game/scenes/promo_panels.h"
#include "promo/promo_fixture.h"

namespace {

using game::FullscreenCrossPromotionHandler;
using game::SelfCrossPromotionHandler;

class IconPromo : public PromoFixture {
 protected:
  // Each call starts a new run and destroys the previous engine, so a handler from an earlier call
  // must not be used afterwards. The URL is set before any frame has run.
  SelfCrossPromotionHandler& panel(uint32_t seed = 1) {
    newRun(seed);
    auto& h = game::buildSmallPromoPanel(*canvas, {0, 0});
    h.configFileUrl = server.url("/desc.json");
    return h;
  }
  // A cache as an earlier run left it.
  void cache(int version, int apps) {
    // The files are named by position in the list, not by app id. Odd indexes hold JPEG bytes
    // under a .png name, so the decoder cannot go by the extension.
    write("Vemrok_SelfCrossPromo.json", descriptor(version, appList(apps)));
    for (int i = 0; i < apps; ++i) write("SelfCrossPromo_" + std::to_string(i) + ".png", icon(i));
  }
  std::vector<nlohmann::json> appList(int n) const {
    std::vector<nlohmann::json> v;
    for (int i = 0; i < n; ++i) v.push_back(app(i));
    return v;
  }
  // Null when no live picture is registered under the image's key, so callers assert on it before
  // they read the size.
  const sl::media::Pixels* shownIcon(const SelfCrossPromotionHandler& h) const {
    const auto* e = sl::media::LivePicture::find(h.PromoImage->picture());
    return e ? &e->pixels : nullptr;
  }
};

TEST_F(IconPromo, FirstStartCachesTheDescriptorAndEveryIconByteForByte) {
  const std::string desc = descriptor(1, appList(3));
  server.setBody("/desc.json", desc);
  serveIcons(3);
  sl::LogCapture logs;
  auto& h = panel();
  settle();
  EXPECT_TRUE(logs.contains("SelfCrossPromo: data path: " + (dir / "Vemrok_SelfCrossPromo.json").string()));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: Descriptor downloaded"));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: First time file load"));
  EXPECT_EQ(file("Vemrok_SelfCrossPromo.json"), desc);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file("SelfCrossPromo_" + std::to_string(i) + ".png"), icon(i)) << i;
  EXPECT_EQ(server.count("/desc.json"), 1);  // no second download in the run
  // One descriptor and three icons.
  EXPECT_EQ(server.requests().size(), 4u);
  ASSERT_TRUE(h.PromoWindow->activeSelf());
  ASSERT_GE(h.randomNumberofApps, 0);
  EXPECT_EQ(h.id, "com.maker.app" + std::to_string(h.randomNumberofApps));
  EXPECT_EQ(h.PromoTitle->text(), "App " + std::to_string(h.randomNumberofApps));
  ASSERT_NE(shownIcon(h), nullptr);
  // Icon i is 16 + i pixels wide, so pick 2 must show 18. This ties the picture to the title and
  // id checked above.
  EXPECT_EQ(shownIcon(h)->width, 16 + h.randomNumberofApps);

  // The next start shows the cache at once and asks for a newer version.
  server.clearRequests();
  logs.clear();
  // From here on h is dangling, because panel() has replaced the engine. One frame is enough to
  // show the window, as descriptor and icons are already on disk.
  auto& again = panel();
  engine->frame(1.0 / 60);
  EXPECT_TRUE(again.PromoWindow->activeSelf());
  settle();
  // The descriptor is the sole request: an equal version fetches no icons again.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/desc.json"});
  EXPECT_TRUE(logs.contains("SelfCrossPromo: Downloaded version is not new."));
}

TEST_F(IconPromo, OnlyAStrictlyHigherVersionReplacesTheCache) {
  // The cache holds version 3 with five apps in each case.
  struct Case {
    const char* what;
    int version;
    int apps;
    bool replaced;
  };
  const Case cases[] = {
      {"equal version", 3, 5, false},
      {"lower version", 2, 3, false},
      {"higher version with fewer apps", 4, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the wipe a case would start from the files the one before it left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cache(3, 5);
    const std::string before = file("Vemrok_SelfCrossPromo.json");
    const std::string body = descriptor(c.version, appList(c.apps));
    server.setBody("/desc.json", body);
    // The offset of 7 gives icon 0 a width of 23 instead of 16, and as 7 is odd it also swaps PNG
    // and JPEG. Old and new bytes therefore cannot be taken for each other.
    serveIcons(5, 7);  // the server's icons differ from the cached ones
    server.clearRequests();
    sl::LogCapture logs;
    panel();
    settle();
    EXPECT_EQ(logs.contains("SelfCrossPromo: Downloaded version is not new."), !c.replaced);
    EXPECT_EQ(file("Vemrok_SelfCrossPromo.json"), c.replaced ? body : before);
    for (int i = 0; i < 5; ++i) {
      const std::string name = "SelfCrossPromo_" + std::to_string(i) + ".png";
      if (!c.replaced) {
        EXPECT_EQ(file(name), icon(i)) << name;
      } else if (i < c.apps) {
        EXPECT_EQ(file(name), icon(i + 7)) << name;
        EXPECT_EQ(server.count("/icon" + std::to_string(i) + ".png"), 1) << name;
      } else {
        // Version 4 lists three apps, so the cached icons 3 and 4 have to be deleted.
        EXPECT_FALSE(exists(name)) << name;
      }
    }
    EXPECT_EQ(server.count("/desc.json"), 1);
  }
}

TEST_F(IconPromo, BadDownloadsKeepWhatTheHandlerHad) {
  struct Case {
    const char* what;
    testnet::LoopbackServer::Route route;
    std::vector<const char*> lines;
  };
  // Ten bytes over the limit, so the size alone must end the download before any parsing.
  const std::string big(game::promo::kMaxDescriptorBytes + 10, ' ');
  std::vector<Case> cases = {
      {"missing on the server", {.status = 404}, {"SelfCrossPromo: WWW error: HTTP 404"}},
      {"not JSON", {.body = "<html>hello</html>"},
       {"SelfCrossPromo: Json parse error", "SelfCrossPromo: Error parsing downloaded descriptor file"}},
      {"oversize", {.body = big, .sendLength = false}, {"SelfCrossPromo: WWW error: response larger than"}},
      {"redirect loop", {.status = 302, .location = "/desc.json"}, {"SelfCrossPromo: WWW error: ", "redirect"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server.set("/desc.json", c.route);
    sl::LogCapture logs;
    auto& h = panel();
    settle();
    for (const char* line : c.lines) EXPECT_TRUE(logs.contains(line)) << line;
    EXPECT_FALSE(exists("Vemrok_SelfCrossPromo.json"));
    EXPECT_FALSE(h.PromoWindow->activeSelf());
    // Not tried again in the same run, not even by the next scene's panel.
    server.clearRequests();
    // Built directly and not through panel(), which would begin a new run and with it allow a new
    // download. The engine and the run state stay the same here, as on a scene change.
    auto& next = game::buildSmallPromoPanel(*canvas, {0, 0});
    next.configFileUrl = server.url("/desc.json");
    settle();
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(IconPromo, AListWithoutAppsOrWithAMissingIconLeavesThePanelAsItWas) {
  // A valid descriptor without a list is still stored and becomes the current one. It counts zero
  // apps, and the pick stays at -1.
  server.setBody("/desc.json", R"({"Version": 2})");
  auto& empty = panel();
  settle();
  EXPECT_TRUE(exists("Vemrok_SelfCrossPromo.json"));
  ASSERT_TRUE(empty._currentDesc);
  EXPECT_EQ(empty._currentDesc->Version, 2);
  EXPECT_EQ(empty._currentDesc->AppsCount, 0);
  EXPECT_FALSE(empty.PromoWindow->activeSelf());
  EXPECT_EQ(empty.randomNumberofApps, -1);

  // The version 2 just cached would otherwise outrank the version 1 served next, and the icon
  // would not be requested.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  server.setBody("/desc.json", descriptor(1, {app(0)}));
  server.set("/icon0.png", {.status = 404});
  sl::LogCapture logs;
  auto& h = panel();
  // Read before the first frame, while the image still has the picture it was built with.
  const std::string before = h.PromoImage->picture();
  settle();
  EXPECT_TRUE(logs.contains("SelfCrossPromo: WWW error: HTTP 404"));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: Failded to load image"));
  EXPECT_EQ(h.randomNumberofApps, 0);  // a list of one app always picks it
  EXPECT_EQ(h.PromoImage->picture(), before);
}

TEST_F(IconPromo, ADamagedCacheIsReplacedByTheNextDownload) {
  // Cut off in the middle of a key, yet with a readable version 9. If that number were believed,
  // the served version 1 would lose and the damaged file would stay.
  write("Vemrok_SelfCrossPromo.json", "{\"Version\": 9, \"AppsList-Andr");
  const std::string desc = descriptor(1, {app(0)});
  server.setBody("/desc.json", desc);
  serveIcons(1);
  sl::LogCapture logs;
  auto& h = panel();
  settle();
  EXPECT_TRUE(logs.contains("SelfCrossPromo: Json parse error"));
  EXPECT_TRUE(logs.contains("SelfCrossPromo: desciptor is NULL"));
  EXPECT_EQ(file("Vemrok_SelfCrossPromo.json"), desc);
  EXPECT_TRUE(h.PromoWindow->activeSelf());
}

// The cached app is picked first and the downloaded one replaces it within the same run. The
// handler's id holds the latest pick alone, but one press opens both pages, oldest first.
TEST_F(IconPromo, ThePlayButtonOpensTheStorePagesOfEveryPickOfTheRunInOrder) {
  // A cached list of one app, and a newer one of another on the server.
  write("Vemrok_SelfCrossPromo.json", descriptor(1, {app(0, "com.maker.first")}));
  write("SelfCrossPromo_0.png", icon(0));
  server.setBody("/desc.json", descriptor(2, {app(0, "com.maker.second")}));
  serveIcons(1);
  auto& h = panel();
  settle();
  EXPECT_EQ(h.id, "com.maker.second");
  ASSERT_TRUE(h.PlayBtn->activate());
  const auto& opened = engine->platform().openedUrls();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://stuntline.example/store/details?id=com.maker.first");
  EXPECT_EQ(opened[1], "https://stuntline.example/store/details?id=com.maker.second");
}

TEST_F(IconPromo, OwnAppHidesItsIconAndIdsThatAreNoStoreIdsOpenNothing) {
  struct Case {
    std::string id;
    bool opens;
  };
  const Case cases[] = {
      {"com.stuntline.game", true},  // this app: icon hidden, page still opens
      {"../../etc/passwd", false},
      {"com.maker.app&referrer=x", false},
      {"com.maker.app\"; rm -rf ~", false},
      {"com.maker app", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    write("Vemrok_SelfCrossPromo.json", descriptor(1, {app(0, c.id)}));
    write("SelfCrossPromo_0.png", icon(0));
    // The same version as the cached one, so the empty list does not replace the app under test.
    server.setBody("/desc.json", descriptor(1, {}));
    sl::LogCapture logs;
    auto& h = panel();
    settle();
    EXPECT_EQ(h.PromoImage->object().activeSelf(), c.id != "com.stuntline.game");
    h.PlayBtn->activate();
    // Each case has a new engine, so the count starts from zero.
    EXPECT_EQ(engine->platform().openedUrls().size(), c.opens ? 1u : 0u);
    if (!c.opens) {
      EXPECT_TRUE(logs.contains("SelfCrossPromo: not opening the store page"));
    }
  }
}

TEST_F(IconPromo, TheFullscreenWindowOpensOnlyWithAnAppAndClosesAfterGameTime) {
  // The fullscreen handler keeps its own cache names, and its icon name has no underscore before
  // the index.
  write("FullscreenCrossPromo.json", descriptor(1, {app(0)}));
  write("FullscreenCrossPromotion0.png", icon(0));
  server.setBody("/desc.json", descriptor(1, {}));
  newRun();
  auto& h = game::buildFullscreenPromo(*engine);
  h.configFileUrl = server.url("/desc.json");
  h.OpenPromotion();  // before the first frame: nothing picked yet
  EXPECT_FALSE(h.PromoWindow->activeSelf());
  settle();
  EXPECT_EQ(h.randomNumberofApps, 0);
  // Having an app picked does not open the window; that takes another OpenPromotion call.
  EXPECT_FALSE(h.PromoWindow->activeSelf());
  h.OpenPromotion();
  EXPECT_TRUE(h.PromoWindow->activeSelf());
  h.CloseFullscreenCrosspormotion();
  for (int i = 0; i < 10; ++i) engine->frame(1.0 / 60);
  // Opening again does not cancel or restart the pending close. It is still due 0.55 s, or 33
  // frames, after the close call: open at frame 31, closed by frame 35. Counted anew from here it
  // would not be due until frame 43.
  h.OpenPromotion();
  EXPECT_TRUE(h.PromoWindow->activeSelf());
  for (int i = 0; i < 21; ++i) engine->frame(1.0 / 60);
  EXPECT_TRUE(h.PromoWindow->activeSelf());  // 31 frames: not 0.55 s yet
  for (int i = 0; i < 4; ++i) engine->frame(1.0 / 60);
  EXPECT_FALSE(h.PromoWindow->activeSelf());

  // On a stopped game clock the window stays.
  h.OpenPromotion();
  h.CloseFullscreenCrosspormotion();
  engine->clock().setTimeScale(0.0001f);
  // Two seconds of frames, but only about 0.0002 s of game time, far short of the 0.55 s.
  for (int i = 0; i < 120; ++i) engine->frame(1.0 / 60);
  EXPECT_TRUE(h.PromoWindow->activeSelf());
  EXPECT_TRUE(exists("FullscreenCrossPromo.json"));
  EXPECT_FALSE(exists("Vemrok_SelfCrossPromo.json"));
}

}  // namespace
