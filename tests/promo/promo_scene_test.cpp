#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "app/game_host.h"
#include "app/script_runner.h"
#include "game/promo/self_cross_promotion_handler.h"
#include "promo/promo_fixture.h"

namespace {

// The real level list booted with --promo-url pointing at the loopback
// server: the small panel fills in and its button opens the store page.
class PromoScene : public PromoFixture {
 protected:
  void TearDown() override {
    host.reset();
    PromoFixture::TearDown();
  }
  std::string run(const std::string& scene, const std::string& script, const std::optional<std::string>& url) {
    app::GameHost::Options o;
    o.dataDir = dir;
    o.logToFile = false;
    o.startScene = scene;
    o.promoUrl = url;
    host = std::make_unique<app::GameHost>(o);
    std::ostringstream out;
    app::ScriptRunner runner(*host, out);
    const bool ok = runner.runText(script);
    EXPECT_TRUE(ok) << runner.error();
    return out.str();
  }
  void more(const std::string& script) {
    std::ostringstream out;
    app::ScriptRunner runner(*host, out);
    const bool ok = runner.runText(script);
    EXPECT_TRUE(ok) << runner.error();
  }
  std::unique_ptr<app::GameHost> host;
};

TEST_F(PromoScene, TheLevelListsSmallPanelOpensThePickedAppsStorePage) {
  server.setBody("/promo.json", descriptor(1, {app(0, "com.maker.rally")}));
  serveIcons(1);
  run("LevelSelection", "platform reachable on\nframes 1\n", server.url("/promo.json"));
  // The downloads take real time, however fast the headless frames run.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!host->engine().findPath("Canvas/SelfCrossPromo/PromoWindow")->activeSelf() &&
         std::chrono::steady_clock::now() < end) {
    host->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  more("wait 1.5\npress PlayBtn\n");
  const auto& opened = host->engine().platform().openedUrls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://stuntline.example/store/details?id=com.maker.rally");
  EXPECT_EQ(file("Vemrok_SelfCrossPromo.json"), descriptor(1, {app(0, "com.maker.rally")}));
  // The fullscreen window over the list, closed by its button as a finger would.
  more("promo fullscreen\n"
       "expect active FullscreenCrossPromoCanvas/FullscreenCrossPromo/PromoWindow true\n"
       "press CloseFullscreenCrosspormotion\n"
       "wait 1\n"
       "expect active FullscreenCrossPromoCanvas/FullscreenCrossPromo/PromoWindow false\n");
  // The fullscreen and video handlers read the same list from the same URL.
  EXPECT_TRUE(exists("FullscreenCrossPromo.json"));
  EXPECT_TRUE(exists("VideoCrossPromotion.json"));
}

TEST_F(PromoScene, ANormalRunOffTheNetworkLogsTheErrorOnceAndShowsNothing) {
  sl::LogCapture logs;
  run("LevelSelection", "platform reachable off\nframes 120\n", std::nullopt);
  EXPECT_FALSE(host->engine().findAnyByName("PromoWindow")->activeInHierarchy());
  int errors = 0;
  for (const auto& l : logs.lines()) errors += l.text == "SelfCrossPromo: WWW error: network unreachable";
  EXPECT_EQ(errors, 3);  // one per handler kind
  EXPECT_TRUE(server.requests().empty());
}

TEST(PromoCommandLine, PromoUrlSetsTheDescriptorUrlForTheRun) {
  app::CommandLine cl;
  std::string error;
  ASSERT_TRUE(app::parseCommandLine({"--headless", "--promo-url", "http://127.0.0.1:8000/p.json"}, cl, error));
  EXPECT_EQ(cl.promoUrl, std::optional<std::string>("http://127.0.0.1:8000/p.json"));
  EXPECT_FALSE(app::parseCommandLine({"--promo-url"}, cl, error));
}

}  // namespace
