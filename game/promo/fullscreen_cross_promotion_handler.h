#pragma once

#include "engine/time/sequence.h"
#include "game/promo/icon_cross_promo_handler.h"

namespace game {

// The fullscreen cross-promotion window, opened by the ad policy.
class FullscreenCrossPromotionHandler : public IconCrossPromoHandler {
 public:
  static inline bool _updatesChecked = false;
  static std::optional<CrossPromoDescriptor> parseResponse(const std::string& json) { return promo::parseResponse(json); }
  static AppItem parseItem(const nlohmann::json& node) { return promo::parseItem(node); }

  void OpenPromotion();
  void Close();
  // Closes after 0.55 s of game time (bound to the window's close control).
  void CloseFullscreenCrosspormotion();

 protected:
  bool& updatesChecked() override { return _updatesChecked; }
  std::filesystem::path settingsFilePath() const override;
  std::filesystem::path imagePath(int index) const override;
  SpritePtr sprite(int index) const override;
};

}  // namespace game
