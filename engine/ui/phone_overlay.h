#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {

class Label;

// What the simulated phone draws over the game, on a persistent canvas above
// every scene: the ad SDKs' full-screen test ad (network, kind, countdown,
// close button) and their banner strips, and the game service's leaderboard
// and achievements screens. It only mirrors the platform's state each frame;
// the close buttons hand the player's answer back to the platform.
class PhoneOverlay : public Component {
 public:
  static constexpr int kSortOrder = 10000;

  // Builds the persistent canvas "PhoneScreen" once per engine.
  static PhoneOverlay& install(Engine& engine);

  void update() override;

 private:
  void build();
  void syncAd();
  void syncBanners();
  void syncService();

  Ref<Object> ad_, adNetwork_, adKind_, adCountdown_, adProgress_;
  Ref<Object> service_;
  Ref<Label> serviceTitle_;
  std::vector<Ref<Object>> rows_;
  Ref<Object> bannerAdMob_, bannerAppLovin_;
  int shownScreen_ = -1;
};

// How far up from the canvas's bottom edge the visible banners at the
// bottom reach, in reference-canvas units (0 with none there), so a HUD can
// keep what the player must read or touch clear of them.
float bottomBannerHeight(Engine& engine);

}  // namespace sl
