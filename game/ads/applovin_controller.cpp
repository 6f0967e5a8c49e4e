/*
 * Shows AppLovin ads on request and turns the SDK's text messages into payouts. The show methods
 * return true when an ad was ready and otherwise ask for one to be loaded for a later call.
 * Messages are passed to the main thread, where a reward message must get past reward_ before
 * GiveReward is called.
 */
#include "game/ads/applovin_controller.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/on_rewarded_complete.h"

namespace game {
namespace {

// Empty fields are kept, so positions stay fixed: "a||b" gives "a", "" and "b". The result has at
// least one element, even for empty input.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

sl::AppLovinSdk& ApplovinController::sdk() const { return engine().platform().ads().applovin; }

void ApplovinController::start() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
  } else {
    instance = this;
  }
  sdk().setSdkKey(SdkKey);
  sdk().initialize();
  // Messages go to this object by name; the instance registered under it
  // takes them on the main thread.
  sdk().setEventReceiver(onMainThread<std::string>([](std::string ev) {
    if (ApplovinController* self = instance.get()) self->onAppLovinEventReceived(ev);
  }));
  sdk().setRewardedUserName("demo_user");
  sdk().preloadInterstitial();
  sdk().loadRewardedInterstitial();
}

bool ApplovinController::_ShowInterstitial() {
  try {
    if (sdk().hasPreloadedInterstitial()) {
      sdk().showInterstitial();
      return true;
    }
    sdk().preloadInterstitial();
  } catch (const std::exception& e) {
    // An exception is logged and counts as no ad, so AdsLoader goes on to the next network.
    Log(e.what());
  }
  return false;
}

bool ApplovinController::_ShowRewardedInterstitial() {
  try {
    if (sdk().isRewardedReady()) {
      // The gate is opened before the ad, so it is ready when the reward message arrives.
      reward_.opened();
      sdk().showRewardedInterstitial();
      return true;
    }
    sdk().loadRewardedInterstitial();
  } catch (const std::exception& e) {
    Log(e.what());
  }
  return false;
}

void ApplovinController::onAppLovinEventReceived(const std::string& ev) {
  Log(ev);
  if (!engine().platform().reachable() || ev.find("REWARDAPPROVEDINFO") == std::string::npos) return;
  const std::vector<std::string> fields = split(ev, '|');
  double amount = 0.0;
  const std::string amountField = fields.size() > 1 ? fields[1] : std::string();
  auto r = std::from_chars(amountField.data(), amountField.data() + amountField.size(), amount);
  // The whole field must be a finite number: "10" passes, while "10x", an empty field and "inf"
  // become 0. The amount is only logged, so a garbled one does not stop the payout.
  if (r.ec != std::errc() || r.ptr != amountField.data() + amountField.size() || !std::isfinite(amount)) {
    // The ad was watched; only the message is garbled.
    sl::log::warning("ApplovinController: reward message without a readable amount: " + ev);
    amount = 0.0;
  }
  const std::string currency = fields.size() > 2 ? fields[2] : std::string();
  Log("Rewarded " + amountText(amount) + " " + currency);
  if (!reward_.take()) {
    sl::log::warning("ApplovinController: a reward with no rewarded ad of ours open; not paid again");
    return;
  }
  if (OnRewardedComplete* p = OnRewardedComplete::instance.get()) p->GiveReward();
  sdk().loadRewardedInterstitial();
}

void ApplovinController::Log(const std::string& message) { sl::log::info(message); }

}  // namespace game
