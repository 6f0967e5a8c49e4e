/*
 * Compares the current local day with the last day paid to decide whether a reward is due and
 * which rung of the ladder it is. status() derives this from the clock and two stored integers on
 * every call, so the component caches no result. claim() asks it afresh, writes the balance, the
 * claimed amount and then the bookkeeping, hides the panel and calls onClaimed last.
 */
#include "engine/platform/daily_reward.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace sl {
namespace {

DailyReward::Clock& sharedClock() {
  static DailyReward::Clock clock;
  return clock;
}

}  // namespace

int64_t DailyReward::systemLocalSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return static_cast<int64_t>(now);
  // With the zone offset added, dividing by 86400 turns over at local midnight: at UTC+2, 22:00
  // UTC already counts as the next day.
  return static_cast<int64_t>(now) + static_cast<int64_t>(local.tm_gmtoff);
}

void DailyReward::setClockForAll(Clock clock) { sharedClock() = std::move(clock); }

int64_t DailyReward::dayOf(int64_t localSeconds) {
  constexpr int64_t kDay = 86400;
  int64_t d = localSeconds / kDay;
  // Division truncates toward zero: -1 / 86400 gives 0, and the negative remainder lowers it to
  // -1.
  if (localSeconds % kDay < 0) --d;  // floor, also before 1970
  return d;
}

void DailyReward::awake() {
  // The shared clock is copied here, so replacing it later does not affect panels already awake.
  if (!clock_) clock_ = sharedClock() ? sharedClock() : Clock(&DailyReward::systemLocalSeconds);
}

DailyReward::Status DailyReward::status() const {
  PrefStore& store = prefs();
  Status s;
  const int64_t raw = dayOf(clock_ ? clock_() : systemLocalSeconds());
  // The lower bound is 1 because a stored 0 means never claimed.
  s.today = std::clamp<int64_t>(raw, 1, kMaxDay);
  if (s.today != raw) log::warning("DailyReward: the clock reads day " + std::to_string(raw) + "; taken as " + std::to_string(s.today));

  int64_t last = store.getInt(kLastDayKey, 0);
  if (last < 0 || last > kMaxDay) {
    log::warning("DailyReward: stored last day " + std::to_string(last) + " is no date; taken as never claimed");
    last = 0;
  }
  int streak = store.getInt(kStreakKey, 0);
  if (streak < 0 || streak > kDays) {
    log::warning("DailyReward: stored streak " + std::to_string(streak) + " is out of 0.." + std::to_string(kDays) +
                 "; the ladder starts again");
    streak = 0;
  }

  if (last == 0) {
    s.due = true;
    s.day = 0;
  } else if (s.today <= last) {
    // Today was paid, or the clock is behind the last day paid: nothing.
    s.due = false;
    s.day = streak % kDays;
  } else {
    s.due = true;
    // The streak counts claims made, so it is also the index of the next rung: 3 after three
    // claims in a row, and 7 % 7 = 0 after seven. A skipped day gives 0.
    s.day = s.today == last + 1 ? streak % kDays : 0;
  }
  return s;
}

bool DailyReward::claim() {
  const Status s = status();
  if (!s.due) {
    log::info("DailyReward: nothing due today");
    refresh(s);
    return false;
  }
  if (amounts.empty()) {
    log::error("DailyReward: no amounts set; nothing paid");
    return false;
  }
  // The modulo keeps a shorter list in range: with five amounts, day index 6 pays amounts[1].
  const int amount = std::max(0, amounts[static_cast<size_t>(s.day) % amounts.size()]);
  PrefStore& store = prefs();
  if (!cashKey.empty()) {
    // Summed in 64 bits and capped below, so a large balance cannot wrap to a negative one.
    const int64_t cash = static_cast<int64_t>(store.getInt(cashKey)) + amount;
    store.setInt(cashKey, static_cast<int32_t>(std::min<int64_t>(cash, std::numeric_limits<int32_t>::max())));
  }
  if (!claimedKey.empty()) store.setInt(claimedKey, amount);
  store.setInt(kLastDayKey, static_cast<int32_t>(s.today));
  store.setInt(kStreakKey, s.day + 1);
  log::info("DailyReward: day " + std::to_string(s.day + 1) + " claimed, " + std::to_string(amount));
  if (panel) panel->setActive(false);
  if (onClaimed) onClaimed(amount);
  return true;
}

void DailyReward::start() {
  if (claimButton) {
    Ref<DailyReward> self(this);
    claimButton->addOnClick([self] {
      if (self) self->claim();
    });
  }
  refresh(status());
}

void DailyReward::refresh(const Status& s) {
  for (size_t i = 0; i < dayAmounts.size(); ++i) {
    if (dayAmounts[i] && i < amounts.size()) dayAmounts[i]->setText(std::to_string(amounts[i]));
  }
  // The days before the one due are the ones taken in this run.
  for (size_t i = 0; i < dayDone.size(); ++i) {
    if (dayDone[i]) dayDone[i]->setActive(static_cast<int>(i) < s.day);
  }
  for (size_t i = 0; i < dayToday.size(); ++i) {
    if (dayToday[i]) dayToday[i]->setActive(s.due && static_cast<int>(i) == s.day);
  }
  if (panel) panel->setActive(s.due);
}

}  // namespace sl
