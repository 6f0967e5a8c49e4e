#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/platform/daily_reward.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ads/ads_loader.h"
#include "harness.h"
#include "press.h"

// The real garage, opened on a save the test sets up first, with the daily
// reward on a fixed clock and the network as the test says.
class GarageHarness : public GameHarness {
 protected:
  static constexpr int64_t kDay = 86400;
  static constexpr int64_t kNoon = 20000 * kDay + 12 * 3600;

  void SetUp() override {
    GameHarness::SetUp();
    now_ = kNoon;
    sl::DailyReward::setClockForAll([this] { return now_; });
  }
  void TearDown() override {
    sl::DailyReward::setClockForAll({});
    GameHarness::TearDown();
  }

  sl::PrefStore& prefs() { return sl::prefs(); }

  // The garage with no pop-up in the way: privacy accepted, bonus claimed,
  // a profile made, a language chosen, today's reward taken. `setup` runs on the store before
  // it is built.
  void openGarage(const std::function<void()>& setup = {}, bool quiet = true) {
    if (!booted_) {
      boot("Garage");
      booted_ = true;
    }
    engine().platform().setReachable(true);
    if (quiet) {
      // A returning player: every first-start dialog done.
      prefs().setInt("PolicyTut", 1);
      prefs().setInt("FirstAttempt", 1);
      prefs().setInt("login", 1);
      prefs().setString("playerName", "Ana");
      prefs().setInt("isLanguageSelected", 1);
      prefs().setInt(sl::DailyReward::kLastDayKey, static_cast<int>(kNoon / kDay));
    }
    if (setup) setup();
    ASSERT_TRUE(engine().scenes().switchNow("Garage"));
    if (game::AdsLoader::instance) game::AdsLoader::instance->clearCalls();
    frames(2);
    // The header and the button bar slide in first (0.45 s).
    if (quiet) seconds(0.5);
  }

  sl::Button* button(const std::string& name) {
    sl::Object* o = find(name);
    return o ? o->get<sl::Button>() : nullptr;
  }
  // A press that lands on the named button, as a finger would.
  testing::AssertionResult press(const std::string& name) { return pressLikeFinger(engine(), find(name), name); }
  std::string label(const std::string& name) {
    sl::Object* o = find(name);
    sl::Label* l = o ? o->get<sl::Label>() : nullptr;
    return l ? l->text() : "<none>";
  }
  bool adCalled(const std::string& call) {
    if (!game::AdsLoader::instance) return false;
    for (const std::string& c : game::AdsLoader::instance->calls()) {
      if (c == call) return true;
    }
    return false;
  }

  int64_t now_ = kNoon;

 private:
  bool booted_ = false;
};
