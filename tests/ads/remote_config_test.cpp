/*
 * An integer setting is looked up here in layers: a scripted override wins, then the last good
 * download or its cached copy, then a file on disk. If the winning value is no whole number, the
 * reader gets the default. The first test feeds a bare RemoteConfig by hand, the later ones boot a
 * game that reads its data folder or fetches from a loopback server. Files meant for the boot have
 * to be written before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "ads_fixture.h"
#include "engine/platform/remote_config.h"
#include "engine/platform/remote_config_download.h"
#include "net/loopback_server.h"
#include <thread>

namespace {

namespace fs = std::filesystem;

class RemoteConfigTest : public AdsHarness {
 protected:
  void write(const fs::path& p, const std::string& text) {
    // Static, so the offset grows over all the tests of one process: the first write is stamped 1
    // s ahead, the second 2 s.
    static int tick = 0;
    std::ofstream(p) << text;
    // Distinct times, so a rewrite within one clock tick is still seen.
    fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(++tick));
  }
};

TEST_F(RemoteConfigTest, LayersAndValuesThatAreNotWholeNumbers) {
  sl::LogCapture log;
  sl::RemoteConfig rc;
  const fs::path file = dataDir() / "remote.json";
  rc.setFile(file);
  rc.setCacheFile(dataDir() / "cache.json");
  EXPECT_EQ(rc.getInt("AdsAmount"), 0);  // no file yet
  write(file, R"({"AdsAmount": 2, "Other": 5})");
  EXPECT_EQ(rc.getInt("AdsAmount"), 2);
  write(file, R"({"AdsAmount": "3"})");  // remote values often come as text
  EXPECT_EQ(rc.getInt("AdsAmount"), 3);
  // The rewrite dropped "Other", and its old 5 is gone with it: a new file replaces the old one
  // whole.
  EXPECT_EQ(rc.getInt("Other", 9), 9);

  // A fraction, a word, a boolean, a number too big for a 32-bit int, null, an array and plain
  // text: each gives the default, not the 3 read before.
  for (const char* bad : {R"({"AdsAmount": 2.5})", R"({"AdsAmount": "two"})", R"({"AdsAmount": true})",
                          R"({"AdsAmount": 99999999999})", R"({"AdsAmount": null})", "[1,2]", "not json"}) {
    write(file, bad);
    EXPECT_EQ(rc.getInt("AdsAmount"), 0) << bad;
    // Reads the unchanged file again, so a warning at every read would be counted twice below.
    EXPECT_EQ(rc.getInt("AdsAmount"), 0) << bad;
  }
  int warnings = 0;
  for (const auto& l : log.lines()) warnings += l.text.find("\"AdsAmount\" is 2.5") != std::string::npos;
  EXPECT_EQ(warnings, 1) << "a bad value is logged once, not at every read";

  // The file says 1, so the 4 read next can only come from the download.
  write(file, R"({"AdsAmount": 1})");
  EXPECT_TRUE(rc.applyDownload(R"({"AdsAmount": 4})"));
  EXPECT_EQ(rc.getInt("AdsAmount"), 4) << "a download beats the file";
  EXPECT_FALSE(rc.applyDownload("<html>oops</html>"));
  EXPECT_EQ(rc.getInt("AdsAmount"), 4) << "a broken download keeps the last one";
  rc.set("AdsAmount", "2");
  EXPECT_EQ(rc.getInt("AdsAmount"), 2) << "a script beats everything";
  // An unusable override still hides the layers below it: the answer is 0, not the downloaded 4 or
  // the file's 1.
  rc.set("AdsAmount", "x");
  EXPECT_EQ(rc.getInt("AdsAmount"), 0);

  // No file is set here, so the 4 has to come from the cache that the accepted download left
  // behind.
  sl::RemoteConfig next;  // the next run, before any download
  next.setCacheFile(dataDir() / "cache.json");
  EXPECT_EQ(next.getInt("AdsAmount"), 4);
}

TEST_F(RemoteConfigTest, TheGameReadsTheDataFolderFileAtEveryDecision) {
  write(dataDir() / "remote_config.json", R"({"AdsAmount": 1})");
  game::AdsLoader& ads = bootAds(0);
  // Overrides beat the file, so they are dropped to let the file decide.
  engine().platform().remoteConfig().clearOverrides();
  ads.MainMenu_Ads();
  EXPECT_EQ(shown(), "AdMob Interstitial");
  closeAd();
  write(dataDir() / "remote_config.json", R"({"AdsAmount": 0})");
  ads.MainMenu_Ads();
  EXPECT_EQ(shown(), "");
}

TEST_F(RemoteConfigTest, TheUrlIsFetchedInTheBackgroundAndCached) {
  testnet::LoopbackServer server;
  ASSERT_TRUE(server.started());
  server.setBody("/config.json", R"({"AdsAmount": 3})");
  std::ofstream(dataDir() / "platform.json") << R"({"remoteConfigUrl": ")" << server.url("/config.json") << R"(",
                                                   "reachable": true})";
  bootWithoutScene("Splash");
  EXPECT_EQ(engine().platform().remoteConfig().getInt("AdsAmount"), 0);
  // Up to 600 rounds with at least 5 ms of real sleep each, about 3 s, since the server answers in
  // real time and not in game frames.
  for (int i = 0; i < 600 && engine().platform().remoteConfig().getInt("AdsAmount") != 3; ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(engine().platform().remoteConfig().getInt("AdsAmount"), 3);
  EXPECT_TRUE(fs::exists(dataDir() / "remote_config_cache.json"));

  // The next start cannot reach the server: the cached value holds.
  server.set("/config.json", {.status = 500, .body = "down"});
  sl::LogCapture log;
  bootWithoutScene("Splash");
  EXPECT_EQ(engine().platform().remoteConfig().getInt("AdsAmount"), 3);
  // Waits for the failed fetch to be reported; otherwise the last check could pass before the
  // server's answer came.
  for (int i = 0; i < 600 && !log.contains("the last values stay"); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(log.contains("the last values stay"));
  EXPECT_EQ(engine().platform().remoteConfig().getInt("AdsAmount"), 3);
}

TEST_F(RemoteConfigTest, PlatformSettingsFileChoosesDeviceFillAndService) {
  std::ofstream(dataDir() / "platform.json")
      << R"({"device": "desktop", "gameService": "off", "adSeconds": 2,
             "ads": {"AdMob": "skip", "Nowhere": "ready", "AppLovin": "sometimes"}, "reachable": "maybe"})";
  sl::LogCapture log;
  sl::PlatformSettings s = sl::PlatformSettings::load(dataDir() / "platform.json");
  EXPECT_EQ(s.ads.at("AdMob"), sl::AdOutcome::Skip);
  // "sometimes" is no known outcome, so the network gets no entry at all.
  EXPECT_EQ(s.ads.count("AppLovin"), 0u);
  EXPECT_FALSE(s.reachable.has_value());
  EXPECT_TRUE(log.contains("\"ads.AppLovin\" is not ready, empty, skip or fail"));
  EXPECT_TRUE(log.contains("\"reachable\" is not true or false"));

  bootWithoutScene("Splash");
  sl::Platform& p = engine().platform();
  EXPECT_EQ(p.device(), sl::Device::Desktop);
  EXPECT_FALSE(p.gameService().available());
  EXPECT_DOUBLE_EQ(p.ads().screen.adSeconds(), 2.0);
  EXPECT_TRUE(log.contains("no ad network named \"Nowhere\""));
}

}  // namespace
