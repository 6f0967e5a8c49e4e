/*
 * Calls the ad loader's placements against networks with set outcomes and checks which ad comes
 * up, how the rotation counters move and what is logged. Most tests boot through the harness with
 * the networks ready, then change an outcome, the remote amount or a counter before the next
 * placement. Interstitial, pause and game-over, and reward-paying placements are followed through
 * separate counters. An ad stays current until it is closed or runs out, so a test closes one
 * before it looks at the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ads_fixture.h"

namespace {

using sl::AdOutcome;

class AdPolicy : public AdsHarness {
 protected:
  // What each of n interstitial placements showed, each ad closed at once.
  std::vector<std::string> interstitials(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      game::AdsLoader::instance->MainMenu_Ads();
      out.push_back(shown());
      // An empty string means the placement showed nothing, so there is no ad to close. It still
      // takes an entry, which keeps the list at one per placement.
      if (!out.back().empty()) closeAd();
    }
    return out;
  }
};

TEST_F(AdPolicy, RotationsFollowTheRemoteAmount) {
  struct Case {
    int amount;
    std::vector<std::string> want;
  };
  // Amounts 1 to 4 set the length of the round, and 0 and 7 fall outside it and show nothing. With
  // 3, the fourth placement wraps back to AdMob.
  const std::vector<Case> cases = {
      {0, {"", ""}},
      {7, {"", ""}},
      {1, {"AdMob Interstitial", "AdMob Interstitial", "AdMob Interstitial"}},
      {2, {"AdMob Interstitial", "AppLovin Interstitial", "AdMob Interstitial", "AppLovin Interstitial"}},
      {3, {"AdMob Interstitial", "AppLovin Interstitial", "ironSource Interstitial", "AdMob Interstitial"}},
      // The third slot of four asks ironSource for its rewarded video; the
      // fifth placement is back at AdMob.
      {4,
       {"AdMob Interstitial", "AppLovin Interstitial", "ironSource Rewarded video", "Adreel Video",
        "AdMob Interstitial"}},
  };
  game::AdsLoader& ads = bootAds(0);
  for (const Case& c : cases) {
    remote("AdsAmount", std::to_string(c.amount));
    // All cases share one boot. Four placements at amount 3 end just past AdMob, so without this
    // the case for 4 would start at AppLovin.
    ads.InterstitialCounter = 0;
    EXPECT_EQ(interstitials(static_cast<int>(c.want.size())), c.want) << "AdsAmount " << c.amount;
  }
}

TEST_F(AdPolicy, AnEmptyNetworkPassesToTheNextAndAllEmptyLogsOnce) {
  game::AdsLoader& ads = bootAds(4);
  outcome("AdMob", AdOutcome::Empty);
  ads.MainMenu_Ads();
  EXPECT_EQ(shown(), "AppLovin Interstitial");
  // shown() reports the ad that is up, so leaving this one open would spoil the empty result
  // expected below.
  closeAd();

  allOutcomes(AdOutcome::Empty);
  sl::LogCapture log;
  ads.MainMenu_Ads();
  ads.Pause_RestartAds();
  EXPECT_EQ(shown(), "");
  int lines = 0;
  for (const auto& l : log.lines()) lines += l.text == "No Ads Available";
  EXPECT_EQ(lines, 2);  // one per selection
  // The counter moves once per placement, not once per network tried: two placements give 2,
  // although the first one went through two networks.
  EXPECT_EQ(ads.InterstitialCounter, 2);
  EXPECT_EQ(ads.FilteredRewardedAdCounter, 1);
}

TEST_F(AdPolicy, AmountDroppingFromFourToTwoLeavesTheCountersOutside) {
  game::AdsLoader& ads = bootAds(4);
  ads.InterstitialCounter = 3;  // where three placements at four networks leave them
  ads.FilteredRewardedAdCounter = 3;
  remote("AdsAmount", "2");
  sl::LogCapture log;
  ads.MainMenu_Ads();
  EXPECT_EQ(shown(), "");
  // From 3, outside a round of two, this placement only brings its counter back to 0. The
  // game-over counter goes from 3 to 1 instead, so the two need separate checks.
  EXPECT_EQ(ads.InterstitialCounter, 0);
  ads.GameOver_RestartAds();
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(ads.FilteredRewardedAdCounter, 1);
  EXPECT_FALSE(log.contains("No Ads Available"));  // nothing was tried
  ads.MainMenu_Ads();
  EXPECT_EQ(shown(), "AdMob Interstitial");
}

TEST_F(AdPolicy, RewardPayingRotationIgnoresTheAmountAndShowsTheNoticeWhenAllFail) {
  game::AdsLoader& ads = bootAds(0);
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) {
    ads.FreeCash();
    got.push_back(shown());
    closeAd();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"AdMob Rewarded video", "AppLovin Rewarded video",
                                           "ironSource Rewarded video", "Adreel Rewarded video",
                                           "AdMob Rewarded video"}));
  // Five requests, each ad closed early, leave 1 and not 5: the value is a flag for an open
  // request.
  EXPECT_EQ(prefs().getInt("FreeCash"), 1);
  EXPECT_EQ(prefs().getString("IsFreeCash"), "Yes");

  allOutcomes(AdOutcome::Empty);
  ads.FreeCash();
  ASSERT_TRUE(engine().platform().toast());
  EXPECT_EQ(engine().platform().toast()->text, "Video Ads not available.");
  // Five ads over four networks leave the counter at 1, and the failed request still moves it on
  // to 2.
  EXPECT_EQ(ads.RewardedOnlyCounter, 2);
}

TEST_F(AdPolicy, BannersFollowTheAmountAndHideEvenAfterItDrops) {
  game::AdsLoader& ads = bootAds(0);
  auto visible = [&] { return screen().banner("AdMob").visible; };
  EXPECT_FALSE(visible());  // loaded hidden
  ads.ShowBanner_Smart();
  EXPECT_FALSE(visible());
  remote("AdsAmount", "1");
  ads.ShowBanner_TopRight();
  EXPECT_TRUE(visible());
  EXPECT_EQ(screen().banner("AdMob").position, sl::BannerPosition::TopRight);
  // The amount drops while the banner is up. If hiding depended on the amount as showing does, the
  // banner would be stuck on screen.
  remote("AdsAmount", "0");
  ads.HideBanner();
  EXPECT_FALSE(visible());
  remote("AdsAmount", "3");
  ads.ShowBanner();
  EXPECT_TRUE(visible());
  ads.DestroyBanners();
  ads.ShowBanner();
  EXPECT_FALSE(visible());
}

TEST_F(AdPolicy, OffThePhonesAdsDoNothingButAnalyticsStillGo) {
  bootWithoutScene("Splash");
  allOutcomes(AdOutcome::Ready);
  // The device has to change before the first frames, which start the ad SDKs, so bootAds() with
  // its own frames doesn't fit here. Ready networks and an amount of 4 rule out other reasons for
  // showing nothing.
  engine().platform().setDevice(sl::Device::Desktop);
  remote("AdsAmount", "4");
  frames(2);
  game::AdsLoader& ads = *game::AdsLoader::instance;
  ads.MainMenu_Ads();
  ads.FreeCash();
  ads.ShowAdmob_Onnly();
  ads.ShowBanner_Top();
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(screen().banner("AdMob").visible);
  EXPECT_EQ(prefs().getInt("FreeCash"), 0);
  ads.PauseEventLog();
  // rfind with position 0 tests for a prefix only; the game time after it is left open.
  EXPECT_EQ(engine().platform().analytics().events().back().rfind("GamePaused_AtGameTime:", 0), 0u);
}

TEST_F(AdPolicy, AdmobOnlyIgnoresTheAmountAndSaysWhenItHasNothing) {
  game::AdsLoader& ads = bootAds(0);
  ads.ShowAdmob_Onnly();
  EXPECT_EQ(shown(), "AdMob Interstitial");
  closeAd();
  outcome("AdMob", AdOutcome::Empty);
  sl::LogCapture log;
  ads.ShowAdmob_Onnly();
  EXPECT_TRUE(log.contains("Ad not available"));
}

}  // namespace
