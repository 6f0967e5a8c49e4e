#pragma once

#include <string>

#include "engine/platform/ad_sdk.h"
#include "engine/store/store_system.h"
#include "game/ads/ads_loader.h"
#include "harness.h"

// Boots the game with the ad services started and a remote ad amount set.
class AdsHarness : public GameHarness {
 protected:
  game::AdsLoader& bootAds(int adsAmount, const std::string& scene = "Splash") {
    bootWithoutScene(scene);
    allOutcomes(sl::AdOutcome::Ready);
    remote("AdsAmount", std::to_string(adsAmount));
    frames(2);  // the adapters' first frames start their SDKs
    return *game::AdsLoader::instance;
  }
  void remote(const std::string& key, const std::string& value) { engine().platform().remoteConfig().set(key, value); }
  void outcome(const char* network, sl::AdOutcome o) { engine().platform().ads().network(network)->setOutcome(o); }
  void allOutcomes(sl::AdOutcome o) {
    for (const char* n : {"AdMob", "AppLovin", "ironSource", "Adreel"}) outcome(n, o);
  }
  sl::AdScreen& screen() { return engine().platform().ads().screen; }
  // "AdMob Interstitial", or "" with no ad up.
  std::string shown() {
    const auto& c = screen().current();
    return c ? c->network + " " + c->kind : std::string();
  }
  // The viewer closes the ad now (before its end, unless it has run out).
  void closeAd() {
    screen().close();
    frames(1);
  }
  // Watched to its end: it closes itself, the callbacks land.
  void watchToEnd() {
    seconds(screen().adSeconds() + 0.1);
    frames(1);
  }
  sl::PrefStore& prefs() { return engine().install<sl::StoreSystem>().store(); }
  int earning() { return prefs().getInt("Earning"); }
};
