/*
 * Builds the widgets for three kinds of promotion: a small panel on a screen, a window over the
 * whole scene, and a video with an optional small picture. Each builder loads the promo settings,
 * creates its widgets with the changing parts hidden, and stores references to them in a handler
 * component, which it returns. Close and skip clicks are connected here, while the play buttons
 * and the video pictures are handed to the handlers without a click action.
 */
#include "game/scenes/promo_panels.h"

#include "engine/core/engine.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/promo/fullscreen_cross_promotion_handler.h"
#include "game/promo/promo_settings.h"
#include "game/promo/self_cross_promotion_handler.h"
#include "game/promo/video_cross_promotion_handler.h"
#include "game/shell/ui_kit.h"

namespace game {

namespace {

// Above every screen and dialog of a scene, under the persistent ad layer.
constexpr int kFullscreenOrder = 40;
// Higher than the fullscreen window's order, so the video lies on top if both are visible.
constexpr int kVideoOrder = 45;

// Turns a handler's method into a click callback. It keeps an sl::Ref instead of the raw
// reference, so a click after the handler is gone does nothing.
template <class C>
std::function<void()> call(C& target, void (C::*fn)()) {
  sl::Ref<C> ref(&target);
  return [ref, fn] {
    if (ref) (ref.get()->*fn)();
  };
}

// Covers the settings shared by the small and the fullscreen handler; the descriptor address is
// passed separately because it differs between them. The video builder sets the same three fields
// itself.
void setUp(IconCrossPromoHandler& h, const std::string& url, const promo::PromoSettings& s) {
  h.configFileUrl = url;
  h.storePageBase = s.storePageBase;
  h.logOn = s.logOn;
}

}  // namespace

// The handler sits on the outer host and the visible panel is a child, so hiding the panel leaves
// the handler's own object active.
SelfCrossPromotionHandler& buildSmallPromoPanel(sl::Object& screen, glm::vec2 pos) {
  const promo::PromoSettings s = promo::loadPromoSettings();
  const glm::vec2 size{320, 92};
  sl::Object& host = sl::RectTransform::create(screen, "SelfCrossPromo", pos, size);
  sl::Object& window = ui::panel(host, "PromoWindow", {0, 0}, size, ui::kPanel);
  sl::Object& icon = ui::image(window, "PromoImage", "ui/round", {-116, 0}, {72, 72}, ui::kText);
  ui::text(window, "MoreGames", "promo.more", {-4, -20}, {128, 24}, 14, ui::kAccent);
  sl::Object& title = ui::label(window, "PromoTitle", "", {-4, 12}, {128, 30}, 16, ui::kText);
  sl::Object& play = ui::button(window, "PlayBtn", "GET", {112, 0}, {84, 56}, ui::kSuccess);
  // Puts the button's text under a language key, in place of the fixed "GET" it was created with.
  ui::localize(play, "promo.get");
  window.setActive(false);

  auto& h = host.add<SelfCrossPromotionHandler>();
  setUp(h, s.selfDescriptorUrl, s);
  // The picture and the title have no real content yet; these references are how the handler
  // reaches them.
  h.PromoWindow = &window;
  h.PromoImage = icon.get<sl::Image>();
  h.PlayBtn = play.get<sl::Button>();
  h.PromoTitle = title.get<sl::Label>();
  return h;
}

FullscreenCrossPromotionHandler& buildFullscreenPromo(sl::Engine& engine) {
  const promo::PromoSettings s = promo::loadPromoSettings();
  sl::Object& canvas = ui::canvas(engine, "FullscreenCrossPromoCanvas", kFullscreenOrder);
  sl::Object& host = sl::RectTransform::create(canvas, "FullscreenCrossPromo", {0, 0}, sl::Canvas::kReferenceSize);
  // Added before the widgets, unlike in the small panel, because the close button below needs the
  // handler for its callback.
  auto& h = host.add<FullscreenCrossPromotionHandler>();
  setUp(h, s.fullscreenDescriptorUrl, s);

  sl::Object& window = ui::backdrop(host, "PromoWindow", {0.0f, 0.0f, 0.0f, 0.72f});
  sl::Object& box = ui::panel(window, "Box", {0, 0}, {560, 500}, ui::kPanel);
  ui::text(box, "MoreGames", "promo.more", {0, -206}, {440, 40}, 26, ui::kAccent);
  sl::Object& icon = ui::image(box, "PromoImage", "ui/round", {0, -34}, {240, 240}, ui::kText);
  sl::Object& title = ui::label(box, "PromoTitle", "", {0, 120}, {480, 44}, 30, ui::kText);
  sl::Object& play = ui::button(box, "PlayBtn", "GET", {0, 196}, {300, 76}, ui::kSuccess);
  ui::localize(play, "promo.get");
  sl::Object& close = ui::iconButton(box, "CloseFullscreenCrosspormotion", "ui/close", {250, -220}, 56, ui::kDanger);
  close.get<sl::Button>()->addOnClick(call(h, &FullscreenCrossPromotionHandler::CloseFullscreenCrosspormotion));
  // Hides the dimming backdrop together with the box, since the box is its child. The host with
  // the handler stays active.
  window.setActive(false);

  h.PromoWindow = &window;
  h.PromoImage = icon.get<sl::Image>();
  h.PlayBtn = play.get<sl::Button>();
  h.PromoTitle = title.get<sl::Label>();
  return h;
}

// With a null smallScreen just the full-screen part is built, and the handler's small window,
// picture and player fields keep their own defaults. The small window hangs on the caller's
// screen, not on the root made here.
VideoCrossPromotionHandler& buildVideoPromo(sl::Engine& engine, sl::Object* smallScreen, glm::vec2 smallPos) {
  const promo::PromoSettings s = promo::loadPromoSettings();
  // Its own root: a handler switched off hides its whole tree.
  sl::Object& root = ui::canvas(engine, "VideoCrossPromotion", kVideoOrder);
  auto& h = root.add<VideoCrossPromotionHandler>();
  h.configFileUrl = s.videoDescriptorUrl;
  h.storePageBase = s.storePageBase;
  h.logOn = s.logOn;
  h.TimeToShowSkip = s.TimeToShowSkip;

  if (smallScreen) {
    const glm::vec2 size{160, 90};
    sl::Object& window = sl::RectTransform::create(*smallScreen, "PromoWindow", smallPos, size);
    // The player sits in the window, so the video pauses while its screen
    // is hidden.
    sl::Object& player = engine.create("CrossPromoVideoPlayer", &window);
    h.CrossPromoVideoPlayer = &player.add<sl::media::VideoPlayer>();
    sl::Object& video = ui::image(window, "PromoVideoImage", "", {0, 0}, size, ui::kText);
    // Makes the whole picture a button. The raycast flag below lets the image receive the taps
    // meant for it.
    video.add<sl::Button>();
    video.get<sl::Image>()->setRaycastTarget(true);
    // A caption strip over the top of the picture.
    sl::Object& band = ui::image(video, "Band", "", {0, -size.y * 0.5f + 9.0f}, {size.x, 18}, {0, 0, 0, 0.55f});
    ui::text(band, "MoreGames", "promo.more", {0, 0}, {size.x, 16}, 12, ui::kAccent);
    // Hides the picture but not the window, so the player inside the window stays active.
    video.setActive(false);
    h.PromoWindow = &window;
    h.PromoVideoImage = video.get<sl::Image>();
  }

  sl::Object& full = ui::image(root, "FullScreenVideoPromoImage", "", {0, 0}, sl::Canvas::kReferenceSize, ui::kText);
  full.get<sl::Image>()->setRaycastTarget(true);
  full.add<sl::Button>();
  // A child of the root and not of the picture, so hiding the picture does not deactivate the
  // player.
  sl::Object& player = engine.create("FullScreenPromoPlayer", &root);
  h.FullScreenPromoPlayer = &player.add<sl::media::VideoPlayer>();
  sl::Object& skip = ui::button(full, "FullScreenPromoSkipButton", "SKIP", {540, -310}, {170, 60}, {0, 0, 0, 0.7f});
  ui::localize(skip, "promo.skip");
  skip.get<sl::Button>()->addOnClick(call(h, &VideoCrossPromotionHandler::StopFullScreenVideoPromo));
  // Skip and close are hidden separately from the picture, so showing the picture does not bring
  // them up with it. Their areas overlap in the top right corner, so showing both at once would
  // put close over skip.
  skip.setActive(false);
  sl::Object& close = ui::iconButton(full, "FullScreenAdCloseButton", "ui/close", {585, -305}, 62, ui::kDanger);
  close.get<sl::Button>()->addOnClick(call(h, &VideoCrossPromotionHandler::CloseFullScreenAd));
  close.setActive(false);
  full.setActive(false);

  h.FullScreenVideoPromoImage = full.get<sl::Image>();
  h.FullScreenPromoSkipButton = skip.get<sl::Button>();
  h.FullScreenAdCloseButton = close.get<sl::Button>();
  return h;
}

}  // namespace game
