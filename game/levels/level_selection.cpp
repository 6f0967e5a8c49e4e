/*
 * Builds the level list from stored preferences, then keeps the chosen level, the page on display
 * and the watch button in step with the player's taps. onEnable first brings UnlockedLevel into 1
 * to 30, because the steps after it index by that number. The choice lives in the Level
 * preference, which LevelNo writes and showWatch reads, and the page lives in count. A trip to the
 * replay leaves its page and level in ReplayChoice, which onEnable reads once and clears.
 */
#include "game/levels/level_selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ads/ads_loader.h"
#include "game/gameplay/rate_us.h"
#include "game/levels/bubble_fast.h"
#include "game/ghost/replay_choice.h"
#include "game/levels/typing1.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"

namespace game {
namespace {

// Pages to the right of the current one wait at this x; RightFun sends the page it leaves to the
// negative of it.
constexpr float kOffRight = 2000.0f;
constexpr float kOpeningLeft = -1800.0f;
constexpr float kOpeningSeconds = 1.0f;
constexpr float kPageSeconds = 0.5f;
constexpr float kTypeDelay = 0.4f;
constexpr int kLastPage = LevelSelection::kPageCount - 1;

// Children of a level button, by index.
constexpr size_t kNormalFace = 0, kFrontierFace = 1, kLock = 2, kStarHolder = 3;

void setShown(sl::Object* o, bool shown) {
  if (o) o->setActive(shown);
}

void setInteractable(const sl::Ref<sl::Button>& b, bool on) {
  if (b) b->setInteractable(on);
}

// The shortest text that reads back as the same float: 95, 62.5.
std::string floatText(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Whole seconds, a half to the even neighbour, then "Sec".
std::string secondsText(float v) {
  // In the default rounding mode 62.5 gives 62 and 63.5 gives 64.
  return std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(v)))) + "Sec";
}

}  // namespace

int LevelSelection::pageOf(int n) {
  if (n <= kLevelsPerPage) return 0;
  // Level 5 stays on page 0, level 6 gives 5 / 5 = page 1 and level 30 gives 29 / 5 = page 5. The
  // cap holds larger numbers on the last page.
  return std::min(kLastPage, (n - 1) / kLevelsPerPage);
}

// Zero stands for no time in both t and b. With t = 62 and b = 70 the text is "62Sec" and t is to
// be stored; with t = 80 and b = 70 it is "70Sec" and nothing changes. Without a latest time the
// reference is shown, even if b is set.
LevelSelection::TimeText LevelSelection::timeText(float t, float b, float reference) {
  if (t == 0.0f) return {floatText(reference), false};
  if (b == 0.0f || b >= t) return {secondsText(t), true};
  return {secondsText(b), false};
}

// Levels count from 1 and the list from 0. Callers must test the result, as a number out of range
// or an empty slot gives null.
sl::Object* LevelSelection::levelButton(int n) const {
  if (n < 1 || n > static_cast<int>(LevelBtns.size())) return nullptr;
  return LevelBtns[static_cast<size_t>(n - 1)].get();
}

void LevelSelection::onEnable() {
  sl::PrefStore& prefs = sl::prefs();
  if (prefs.getInt(keys::UnlockedLevel) > kLevelCount) prefs.setInt(keys::UnlockedLevel, kLevelCount);

  engine().platform().setScreenSleepAllowed(false);
  sl::screen::setKeepAwake(true);
  if (ClickSound) ClickSound->setVolume(prefs.getFloat(keys::ClickChange));
  if (GameMusic) GameMusic->setVolume(prefs.getFloat(keys::MusicChange));

  if (!instance) {
    instance = this;
  } else if (instance.get() != this) {
    // A second instance leaves here, before it can move pages or use up the replay choice.
    engine().destroy(object());
    return;
  }

  if (prefs.getInt(keys::UnlockedLevel) < 0) {
    // Nothing the game writes; start over from the first level rather than
    // index a button that isn't there.
    sl::log::error("UnlockedLevel " + std::to_string(prefs.getInt(keys::UnlockedLevel)) +
                   " is below 1; treated as 1");
    prefs.setInt(keys::UnlockedLevel, 0);
  }
  // Also picks up the 0 written just above. F must be at least 1 from here on, since F - 1 indexes
  // the lists below.
  if (prefs.getInt(keys::UnlockedLevel) == 0) prefs.setInt(keys::UnlockedLevel, 1);
  const int F = prefs.getInt(keys::UnlockedLevel);

  for (int n = 1; n <= F; ++n) showLevelButton(n);

  // Every page starts off to the right and only pages up to p are moved in, so the later ones are
  // already in place for RightFun.
  for (auto& page : chapters) {
    if (page) page->setLocalPosition({kOffRight, 0.0f, 0.0f});
  }

  // Back from watching a run: the page and the level the player left.
  ReplayChoice& replay = ReplayChoice::of(engine());
  // A stored page out of range counts as no return at all, and the list opens at the frontier's
  // page.
  const bool back = replay.returning && replay.page >= 0 && replay.page <= kLastPage;
  const int backLevel = back ? replay.level : 0;
  const int p = back ? replay.page : pageOf(F);
  // Cleared once its fields are copied, so the next opening does not jump back to the same page.
  replay.clear();
  if (p == 0) {
    setInteractable(Leftbtn, false);
  } else if (p < kLastPage) {
    setInteractable(Leftbtn, true);
    setInteractable(rightbtn, true);
  } else {
    setInteractable(Leftbtn, true);
    setInteractable(rightbtn, false);
  }
  for (int i = 0; i < p; ++i) slidePage(i, kOpeningLeft, kOpeningSeconds);
  slidePage(p, 0.0f, kOpeningSeconds);
  // slidePage does not touch count, so it is set here; the arrows and the page dots rely on it.
  count = p;

  setPulse(F, true);
  // The last level keeps its normal face even as the frontier, though it still pulses. The child
  // count is tested so that both faces exist before they are switched.
  if (F != kLevelCount) {
    if (sl::Object* b = levelButton(F); b && b->childCount() > kFrontierFace) {
      b->child(kNormalFace)->setActive(false);
      b->child(kFrontierFace)->setActive(true);
    }
  }

  if (MissionDescription && F <= static_cast<int>(ObjectivesOfMission.size())) {
    MissionDescription->Typer(ObjectivesOfMission[static_cast<size_t>(F - 1)], kTypeDelay);
  }

  const float t = prefs.getFloat(keys::TimeInMission(F));
  const float b = prefs.getFloat(keys::LastTimeInMission(F));
  // A level beyond the end of BestTimes gets 0, which shows as "0" when no time is stored.
  const float reference = F <= static_cast<int>(BestTimes.size()) ? BestTimes[static_cast<size_t>(F - 1)] : 0.0f;
  const TimeText shown = timeText(t, b, reference);
  if (bestTimetxt) bestTimetxt->setText(shown.text);
  if (shown.storeBest) prefs.setFloat(keys::LastTimeInMission(F), t);

  showStars(Stars, prefs.getInt(keys::StarsIn(F)));

  prefs.setInt(keys::Level, F);
  // Must follow the write of the frontier to Level: LevelNo overwrites it with the level the
  // player left, and moves the pulse and the mission text there too.
  if (backLevel >= 1 && backLevel <= F) LevelNo(backLevel);
  // Forces a fresh lookup even if Level is the same as when the list was last open.
  watchLevel_ = -1;
  showWatch();
}

void LevelSelection::update() {
  if (LevelCashText) LevelCashText->setText(std::to_string(sl::prefs().getInt(keys::Earning)));
  showWatch();
}

// Looked up again only when the chosen level changes: ghosts do not change
// while the list is open.
void LevelSelection::showWatch() {
  const int n = sl::prefs().getInt(keys::Level);
  // Makes the call from update cheap: while Level stays the same, no ghost is looked up. Without a
  // WatchBtn, watchVehicle_ stays at -1 and WatchBest only logs.
  if (n == watchLevel_ || !WatchBtn) return;
  watchLevel_ = n;
  watchVehicle_ = n >= 1 && n <= kLevelCount
                      ? replayVehicleFor(engine().platform().dataDir(), n, sl::prefs().getInt(keys::Vehicle))
                      : -1;
  WatchBtn->setActive(watchVehicle_ >= 0);
  if (sl::Object* number = WatchBtn->findChild("WatchLevel")) {
    if (auto* l = number->get<sl::Label>()) l->setText(std::to_string(n));
  }
}

void LevelSelection::WatchBest() {
  // Level may have changed since the last update, so the vehicle is brought up to date before it
  // is used.
  showWatch();
  const int n = sl::prefs().getInt(keys::Level);
  if (watchVehicle_ < 0) {
    sl::log::warning("LevelSelection: no ghost of level " + std::to_string(n) + " to watch");
    return;
  }
  // Tested before the loading screen is shown, so a failure leaves the list usable.
  if (!LoadingManager::instance) {
    sl::log::error("LevelSelection: no scene loader in this scene; cannot show the replay");
    return;
  }
  ReplayChoice& replay = ReplayChoice::of(engine());
  replay.level = n;
  replay.vehicle = watchVehicle_;
  replay.page = count;
  // onEnable ignores the saved page and level while this is false.
  replay.returning = false;
  setShown(Loading.get(), true);
  LoadingManager::instance->LoadLevelSplash(kReplayScene);
}

void LevelSelection::showLevelButton(int n) {
  sl::Object* b = levelButton(n);
  // A button with fewer than four children is left as it is, lock included.
  if (!b || b->childCount() <= kStarHolder) return;
  b->child(kLock)->setActive(false);
  sl::Object* holder = b->child(kStarHolder);
  std::vector<sl::Ref<sl::Object>> stars;
  for (size_t k = 0; k < holder->childCount(); ++k) {
    sl::Object* slot = holder->child(k);
    // A slot without a child adds a null entry, which keeps later stars at their own index;
    // setShown skips it.
    stars.emplace_back(slot->childCount() > 0 ? slot->child(0) : nullptr);
  }
  showStars(stars, sl::prefs().getInt(keys::StarsIn(n)));
}

// 1 to 3 stars light that many; any other count lights none.
void LevelSelection::showStars(const std::vector<sl::Ref<sl::Object>>& stars, int count) const {
  if (count < 1 || count > 3) return;
  // Stars are only switched on, so one that is already lit stays lit when the count is lower.
  for (int k = 0; k < count && k < static_cast<int>(stars.size()); ++k) setShown(stars[static_cast<size_t>(k)].get(), true);
}

void LevelSelection::setPulse(int n, bool on) {
  if (sl::Object* b = levelButton(n)) {
    if (auto* pulse = b->get<BubbleFast>()) pulse->setEnabled(on);
  }
}

void LevelSelection::slidePage(int page, float x, float seconds) {
  // A missing page is skipped silently, while count still moves on in the callers.
  if (page < 0 || page >= static_cast<int>(chapters.size()) || !chapters[static_cast<size_t>(page)]) return;
  sl::Tweens::of(engine())
      .moveLocal(*chapters[static_cast<size_t>(page)], {x, 0.0f, 0.0f}, seconds)
      .ease(sl::Ease::Spring)
      .realTime();
}

void LevelSelection::punchOpen(sl::Object& dialog) {
  dialog.setActive(true);
  if (dialog.childCount() > 0) sl::Tweens::of(engine()).punchScale(*dialog.child(0), {1.5f, 1.5f, 0.0f}, 1.0f);
}

void LevelSelection::LevelNo(int n) {
  if (n < 1 || n > kLevelCount) {
    sl::log::error("LevelNo " + std::to_string(n) + " is not a level; ignored");
    return;
  }
  const int F = sl::prefs().getInt(keys::UnlockedLevel);
  // A locked level only opens the dialog; the chosen level, its pulse and the mission text stay as
  // they were.
  if (F < n) {
    if (LockDialoge) punchOpen(*LockDialoge);
    return;
  }
  // The previously pulsing button is not remembered, so all unlocked ones are stopped before n
  // starts. Choosing the same level again therefore restarts its pulse.
  for (int i = 1; i <= F && i <= kLevelCount; ++i) setPulse(i, false);
  setPulse(n, true);
  if (MissionDescription && n <= static_cast<int>(ObjectivesOfMission.size())) {
    MissionDescription->Typer(ObjectivesOfMission[static_cast<size_t>(n - 1)], kTypeDelay);
  }
  sl::log::info(std::to_string(n));
  // The watch button follows at the next update, when showWatch sees the new number.
  sl::prefs().setInt(keys::Level, n);
}

void LevelSelection::LockOk() { setShown(LockDialoge.get(), false); }

void LevelSelection::LeftFun() {
  if (count >= 1) {
    --count;
    // count is already lowered, so count + 1 is the page being left. From page 2, page 2 goes to x
    // = 2000 and page 1 comes to 0.
    slidePage(count + 1, kOffRight, kPageSeconds);
    slidePage(count, 0.0f, kPageSeconds);
    setInteractable(rightbtn, true);
  }
  if (count == 0) {
    setInteractable(Leftbtn, false);
    setInteractable(rightbtn, true);
  }
}

void LevelSelection::RightFun() {
  if (count < kLastPage) {
    ++count;
    // The mirror of LeftFun: from page 0, page 0 goes to x = -2000 and page 1 comes to 0.
    slidePage(count - 1, -kOffRight, kPageSeconds);
    slidePage(count, 0.0f, kPageSeconds);
    setInteractable(Leftbtn, true);
  }
  // Tested after the step, so arriving on the last page switches the right arrow off at once.
  if (count == kLastPage) {
    setInteractable(Leftbtn, true);
    setInteractable(rightbtn, false);
  }
}

void LevelSelection::Playbtn() {
  setShown(Loading.get(), true);
  if (!LoadingManager::instance) {
    sl::log::error("LevelSelection: no scene loader in this scene; cannot start the level");
    return;
  }
  // No level number is passed; the choice stays in the Level preference.
  LoadingManager::instance->LoadLevel("GamePlay");
}

void LevelSelection::Back() {
  sl::prefs().setInt(keys::FromSplash, 0);
  sl::prefs().setString(keys::GamePlay, "NotGame");
  setShown(Loading.get(), true);
  if (!LoadingManager::instance) {
    sl::log::error("LevelSelection: no scene loader in this scene; cannot go back");
    return;
  }
  LoadingManager::instance->LoadLevel("Garage");
}

void LevelSelection::SettingFunc() { setShown(SettingDialoge.get(), true); }
void LevelSelection::SettingFuncBack() { setShown(SettingDialoge.get(), false); }

void LevelSelection::WatchVideoFuncShow() {
  if (WatchVideo) punchOpen(*WatchVideo);
}

void LevelSelection::WatchVideoFunc() { setShown(WatchVideo.get(), false); }

void LevelSelection::FreeCashAd() {
  if (engine().platform().reachable()) {
    sl::prefs().setInt(keys::Earn1000, 0);
    sl::prefs().setInt(keys::GamePlayReward, 0);
    setShown(WatchVideo.get(), false);
    if (AdsLoader::instance) AdsLoader::instance->FreeCash();
  } else {
    engine().platform().showToast("No Internet");
    setShown(WatchVideo.get(), false);
  }
}

void LevelSelection::PrivacyPolicyOpen() { setShown(PrivacyPolicy.get(), true); }

void LevelSelection::AcceptFunc() {
  setShown(PrivacyPolicy.get(), false);
  sl::prefs().setInt(keys::Privacy, 1);
}

void LevelSelection::VisitWeb() {
  engine().platform().openUrl(privacyPolicyUrl);
  // Opening the document stores the same value as AcceptFunc, but leaves the panel showing.
  sl::prefs().setInt(keys::Privacy, 1);
}

void LevelSelection::MoreApp() { engine().platform().openUrl(developerPageUrl); }

void LevelSelection::RateUsDialoge() {
  if (RateUs::instance) RateUs::instance->OpenRateUs();
}

// The game service's screens are opened from the garage only.
void LevelSelection::ShowLeaderBoard() {}
void LevelSelection::ShowAchievement() {}

}  // namespace game
