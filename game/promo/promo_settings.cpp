/*
 * Loads the promotion settings and holds the run's descriptor URL override. beginRun must come
 * before loadPromoSettings, since the override is applied only while loading; it also clears the
 * three handlers' download flags, which are static and would otherwise outlast a run.
 */
#include "game/promo/promo_settings.h"

#include <optional>

#include "engine/platform/assets.h"
#include "game/promo/fullscreen_cross_promotion_handler.h"
#include "game/promo/self_cross_promotion_handler.h"
#include "game/promo/video_cross_promotion_handler.h"

namespace game::promo {

namespace {
std::optional<std::string> g_override;
}

PromoSettings loadPromoSettings() {
  PromoSettings s;
  if (auto j = sl::Assets::loadJson("promo.json")) {
    sl::JsonReader r(*j, "promo.json");
    PromoSettings read;
    read.selfDescriptorUrl = r.string("selfDescriptorUrl");
    read.fullscreenDescriptorUrl = r.string("fullscreenDescriptorUrl");
    read.videoDescriptorUrl = r.string("videoDescriptorUrl");
    read.storePageBase = r.string("storePageBase");
    read.logOn = r.boolean("logOn");
    read.TimeToShowSkip = r.number("TimeToShowSkip");
    // Taken over as a whole or not at all: one bad field leaves every setting at its default, such
    // as 5 seconds for TimeToShowSkip.
    if (r.ok()) s = read;
  }
  // Tests whether an override is set, not whether it has text, so an empty one also replaces the
  // URLs.
  if (g_override) {
    s.selfDescriptorUrl = *g_override;
    s.fullscreenDescriptorUrl = *g_override;
    s.videoDescriptorUrl = *g_override;
  }
  return s;
}

void beginRun(std::optional<std::string> urlOverride) {
  g_override = std::move(urlOverride);
  SelfCrossPromotionHandler::_updatesChecked = false;
  FullscreenCrossPromotionHandler::_updatesChecked = false;
  VideoCrossPromotionHandler::_updatesChecked = false;
}

}  // namespace game::promo
