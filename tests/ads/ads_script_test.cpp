/*
 * Plays the free-cash offer through scripts that press the game's own buttons, then checks the
 * stored balance and the ad's visibility. Each test boots a scene, keeps the host in a shared
 * pointer and hands run() a script. The balance starts at 500 so that a payment shows as an exact
 * difference. The last test checks the script commands themselves.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ads_fixture.h"
#include "app/script_runner.h"

namespace {

class AdsScript : public AdsHarness {
 protected:
  void run(const std::string& script) {
    std::ostringstream out;
    app::ScriptRunner r(*hostPtr_, out);
    EXPECT_TRUE(r.runText(script, "ads")) << r.error();
  }
  // run() dereferences this, so a test must set it from its boot call first.
  app::GameHost* hostPtr_ = nullptr;
};

// As a player: the level list's free-cash offer, watched to its end.
TEST_F(AdsScript, LevelListFreeCashPaysExactlyOneHundred) {
  hostPtr_ = &bootWithoutScene("LevelSelection");
  // The ad is still up after 2 seconds with nothing paid. By 5.5 seconds it has closed itself, the
  // balance is 500 + 100 and the request flag is cleared.
  run(R"(
platform ad AdMob ready
set int Earning 500
frames 30
expect log "Login Sucess "
press WatchVideoFuncShow
wait 0.5
press FreeCashAd
wait 2
expect active TestAd true
expect pref Earning 500
wait 3.5
expect active TestAd false
expect pref Earning 600
expect pref FreeCash 0
)");
}

TEST_F(AdsScript, PauseMenuFreeCashPaysExactlyOneThousand) {
  hostPtr_ = &bootWithoutScene("GamePlay");
  run(R"(
platform ad AdMob ready
set int Earning 500
set int Level 2
set int UnlockedLevel 2
frames 1
until active AllControls 30
press pauseFunction
wait 0.5
press WatchVideoFuncShow
wait 0.5
press FreeCashAd
wait 5.5
expect active TestAd false
expect pref Earning 1500
expect label GamePlayCashText 1500
)");
}

TEST_F(AdsScript, AnAdClosedBeforeItsEndPaysNothing) {
  hostPtr_ = &bootWithoutScene("LevelSelection");
  run(R"(
platform ad AdMob ready
set int Earning 500
frames 30
press WatchVideoFuncShow
wait 0.5
press FreeCashAd
wait 1
press TestAdClose
wait 1
expect active TestAd false
expect pref Earning 500
expect pref FreeCash 1
)");
}

TEST_F(AdsScript, ScriptCommandsRefuseWhatTheyDoNotKnow) {
  hostPtr_ = &bootWithoutScene("Splash");
  std::ostringstream out;
  // run() expects success, so the refusals need a runner of their own.
  app::ScriptRunner r(*hostPtr_, out);
  for (const char* bad : {"platform ad Nowhere ready", "platform ad AdMob sometimes", "platform device phone",
                          "platform game-service maybe"}) {
    EXPECT_FALSE(r.runText(bad, "t")) << bad;
  }
  EXPECT_TRUE(r.runText("platform remote AdsAmount 3\nplatform device ios", "t")) << r.error();
  EXPECT_EQ(engine().platform().remoteConfig().getInt("AdsAmount"), 3);
  EXPECT_EQ(engine().platform().device(), sl::Device::Ios);
}

}  // namespace
