#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {

class Button;
class Label;

// The ready-made daily-reward panel: once per calendar day (by its own
// clock) it shows its claim panel; a claim adds the day's amount to the
// game's cash key and then writes the amount to the game's claimed key.
// Seven rising amounts, taken on consecutive days; a missed day starts the
// ladder again, and after the seventh day it starts over.
//
// Its bookkeeping lives in the store under its own keys. A day counts only
// when it is later than the last day paid: a clock set back never pays a day
// twice, and one set forward by years pays one reward (the ladder restarts),
// never one per skipped day.
class DailyReward : public Component {
 public:
  static constexpr int kDays = 7;
  // Local calendar day (days since 1970-01-01) of the last claim; 0 = never.
  static constexpr std::string_view kLastDayKey = "DailyReward.LastDay";
  // Claims in the current run of consecutive days, 1..7.
  static constexpr std::string_view kStreakKey = "DailyReward.Streak";
  // Days beyond this are a broken clock, not a date.
  static constexpr int64_t kMaxDay = 10'000'000;

  // Local wall time in seconds since 1970-01-01 00:00 of the local zone.
  using Clock = std::function<int64_t()>;
  static int64_t systemLocalSeconds();
  // Tests put every panel made from now on onto their own clock; an empty
  // clock brings back the system one.
  static void setClockForAll(Clock clock);
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // Settings, from the scene.
  std::vector<int> amounts{100, 200, 300, 500, 750, 1000, 1500};
  std::string cashKey;     // the balance a claim raises
  std::string claimedKey;  // written with the amount, after the balance
  Ref<Object> panel;       // shown while a reward is due
  Ref<Button> claimButton;
  std::vector<Ref<Label>> dayAmounts;  // per ladder day: its amount
  std::vector<Ref<Object>> dayDone;    // per ladder day: shown once taken in this run
  std::vector<Ref<Object>> dayToday;   // per ladder day: shown on the day to claim
  // What the scene runs after a claim (the offer that follows it).
  std::function<void(int amount)> onClaimed;

  struct Status {
    bool due = false;
    int day = 0;       // ladder index of the reward due (or next due), 0..6
    int64_t today = 0;
  };
  // What the store and the clock say now; logs bad stored values.
  Status status() const;
  bool due() const { return status().due; }

  // Pays the reward due, if any; false (with a log line) when none is.
  bool claim();

  void awake() override;
  void start() override;

  static int64_t dayOf(int64_t localSeconds);

 private:
  void refresh(const Status& s);

  Clock clock_;
};

}  // namespace sl
