#pragma once

#include <optional>
#include <string>

namespace game::promo {

// The cross-promotion's scene settings (assets/promo.json).
struct PromoSettings {
  std::string selfDescriptorUrl;
  std::string fullscreenDescriptorUrl;
  std::string videoDescriptorUrl;
  std::string storePageBase;
  bool logOn = true;
  float TimeToShowSkip = 5.0f;
};

// The settings file, with the run's descriptor URL put over all three when
// one is set (the command line's --promo-url).
PromoSettings loadPromoSettings();
// A new run of the app: every handler class may download once again, and
// the descriptor URL of all three is `urlOverride` when one is given (an
// empty text switches them all off), else each handler's own setting.
void beginRun(std::optional<std::string> urlOverride);

}  // namespace game::promo
