#pragma once

#include "game/promo/icon_cross_promo_handler.h"

namespace game {

// The small cross-promotion panel: one of the maker's apps with a button
// to its store page. Its window shows once it has an app to show.
class SelfCrossPromotionHandler : public IconCrossPromoHandler {
 public:
  static inline bool _updatesChecked = false;
  static std::optional<CrossPromoDescriptor> parseResponse(const std::string& json) { return promo::parseResponse(json); }
  static AppItem parseItem(const nlohmann::json& node) { return promo::parseItem(node); }

 protected:
  bool& updatesChecked() override { return _updatesChecked; }
  std::filesystem::path settingsFilePath() const override;
  std::filesystem::path imagePath(int index) const override;
  SpritePtr sprite(int index) const override;
  void panelFilled() override;
};

}  // namespace game
