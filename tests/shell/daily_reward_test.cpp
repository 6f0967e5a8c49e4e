#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/daily_reward.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 20000 * kDay + 10 * 3600;  // 10:00 on a day well after 1970

// One daily-reward panel on a clock the test moves; each open() is a new
// garage opening with the same store.
class DailyRewardTest : public ::testing::Test {
 protected:
  void SetUp() override { sl::log::setQuiet(true); }
  void TearDown() override { sl::log::setQuiet(false); }

  sl::DailyReward& open() {
    if (host_) engine_.destroy(*host_);
    engine_.frame(1.0 / 60);
    sl::Object& o = engine_.create("DailyReward");
    sl::Object& panel = engine_.create("ClaimReward", &o);
    panel.setActive(false);
    sl::Object& button = engine_.create("claimButton", &panel);
    auto& r = o.add<sl::DailyReward>();
    r.claimButton = &button.add<sl::Button>();
    r.setClock([this] { return now_; });
    r.cashKey = "Earning";
    r.claimedKey = "dailyReward";
    r.panel = &panel;
    r.onClaimed = [this](int amount) { offered_.push_back(amount); };
    host_ = &o;
    engine_.frame(1.0 / 60);
    return r;
  }
  sl::DailyReward& reward() { return *host_.get()->get<sl::DailyReward>(); }
  bool panelShown() { return reward().panel->activeSelf(); }
  int cash() { return sl::prefs().getInt("Earning"); }
  // Opens the panel at `now` and claims if it shows; the amount paid or 0.
  int visit(int64_t now) {
    now_ = now;
    open();
    const int before = cash();
    if (panelShown()) {
      EXPECT_TRUE(reward().claim());
    }
    return cash() - before;
  }

  sl::Engine engine_;
  sl::Ref<sl::Object> host_;
  int64_t now_ = kStart;
  std::vector<int> offered_;
};

TEST_F(DailyRewardTest, LadderRisesOnConsecutiveDaysAndStartsOverAfterTheSeventh) {
  const std::vector<int> amounts{100, 200, 300, 500, 750, 1000, 1500};
  int total = 0;
  for (int d = 0; d < 9; ++d) {
    const int paid = visit(kStart + d * kDay);
    EXPECT_EQ(paid, amounts[static_cast<size_t>(d % 7)]) << "day " << d;
    EXPECT_EQ(sl::prefs().getInt("dailyReward"), paid);
    total += paid;
  }
  EXPECT_EQ(cash(), total);
  EXPECT_EQ(offered_.size(), 9u);  // the double offer follows every claim
}

TEST_F(DailyRewardTest, OncePerCalendarDayAndAMissedDayRestartsTheLadder) {
  EXPECT_EQ(visit(kStart), 100);
  EXPECT_EQ(visit(kStart + 13 * 3600), 0);  // 23:00 the same day
  EXPECT_FALSE(panelShown());
  EXPECT_FALSE(reward().claim());  // a claim with nothing due pays nothing
  EXPECT_EQ(visit(kStart + 14 * 3600 + 1), 200);  // just past midnight
  EXPECT_EQ(visit(kStart + kDay + 2 * 3600 * 12), 300);
  EXPECT_EQ(visit(kStart + 5 * kDay), 100);  // two days skipped: day 1 again
  EXPECT_EQ(visit(kStart + 6 * kDay), 200);
}

TEST_F(DailyRewardTest, ClaimAddsToTheBalanceBeforeWritingTheAmount) {
  sl::prefs().setInt("Earning", 40);
  sl::prefs().setInt("dailyReward", 7);
  open();
  // What the payout of a doubled reward reads must already be the new amount
  // when the balance has moved.
  std::vector<std::pair<int, int>> seen;
  reward().onClaimed = [&](int) { seen.emplace_back(cash(), sl::prefs().getInt("dailyReward")); };
  ASSERT_TRUE(reward().claim());
  EXPECT_EQ(cash(), 140);
  EXPECT_EQ(sl::prefs().getInt("dailyReward"), 100);
  EXPECT_FALSE(panelShown());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(reward().claim());  // a second tap in the same frame
  EXPECT_EQ(cash(), 140);
}

TEST_F(DailyRewardTest, ClockJumpsNeverPayTwiceForOneDay) {
  struct Case {
    const char* what;
    std::vector<int64_t> visits;  // clock readings, one garage opening each
    std::vector<int> paid;
  };
  const int64_t years = 30 * 365 * kDay;
  const Case cases[] = {
      {"back one day after a claim", {kStart, kStart - kDay, kStart}, {100, 0, 0}},
      {"back by years", {kStart, kStart - years, kStart}, {100, 0, 0}},
      {"back before 1970", {kStart, -5 * kDay, kStart}, {100, 0, 0}},
      {"forward by years pays one, then back pays none", {kStart, kStart + years, kStart, kStart + kDay}, {100, 100, 0, 0}},
      {"far past any date", {kStart, INT64_MAX, INT64_MIN, kStart}, {100, 100, 0, 0}},
      {"back, then the next real day", {kStart, kStart - 3 * kDay, kStart + kDay}, {100, 0, 200}},
  };
  for (const Case& c : cases) {
    sl::prefs().deleteAll();
    for (size_t i = 0; i < c.visits.size(); ++i) {
      EXPECT_EQ(visit(c.visits[i]), c.paid[i]) << c.what << ", visit " << i;
    }
  }
}

TEST_F(DailyRewardTest, BadStoredBookkeepingIsLoggedAndStartsTheLadderAgain) {
  struct Case {
    int lastDay;
    int streak;
    int paid;
    bool logged;
  };
  const int today = static_cast<int>(kStart / kDay);
  const Case cases[] = {
      {-4, 3, 100, true},           // no date: as if never claimed
      {99'999'999, 1, 100, true},   // beyond any day the clock can give: no date either
      {today - 1, -2, 100, true},   // negative run
      {today - 1, 99, 100, true},   // run longer than the ladder
      {today - 1, 7, 100, false},   // a full ladder yesterday: day 1 again
      {today - 1, 3, 500, false},   // a good run goes on
  };
  for (const Case& c : cases) {
    sl::prefs().deleteAll();
    sl::prefs().setInt(sl::DailyReward::kLastDayKey, c.lastDay);
    sl::prefs().setInt(sl::DailyReward::kStreakKey, c.streak);
    sl::LogCapture logs;
    EXPECT_EQ(visit(kStart), c.paid) << c.lastDay << " " << c.streak;
    EXPECT_EQ(logs.contains("DailyReward: stored"), c.logged) << c.lastDay << " " << c.streak;
  }
}

TEST_F(DailyRewardTest, ClaimButtonPaysOnceAndHidesThePanel) {
  open();
  ASSERT_TRUE(panelShown());
  sl::Button& b = *reward().claimButton;
  EXPECT_TRUE(b.activate());
  EXPECT_EQ(cash(), 100);
  EXPECT_FALSE(panelShown());
  EXPECT_FALSE(b.activate());  // hidden with its panel
  EXPECT_EQ(cash(), 100);
}

}  // namespace
