/*
 * Builds the rating dialog and connects it to a RateUs component. A click on a star goes to Rate,
 * and the submit and thanks buttons each run their own operation and then Close. The component
 * sits on the host while only the panel under it is hidden, and it receives references to the
 * panel, stars and buttons.
 */
#include "game/shell/rate_us_dialog.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/rate_us.h"
#include "game/shell/settings_dialog.h"
#include "game/shell/ui_kit.h"

namespace game {

sl::Object& buildRateUsDialog(sl::Object& canvas, const std::string& storeAppPage) {
  // The component stays on a shown object so it registers with the scene.
  sl::Object& host = sl::RectTransform::create(canvas, "RateUs", {0, 0}, {10, 10});
  sl::Object& panel = sl::RectTransform::create(host, "MainPanel", {0, 0}, sl::Canvas::kReferenceSize);
  sl::Object& box = makeDialog(panel, 680, 420);
  ui::text(box, "RateTitle", "rate.title", {0, -150}, {600, 60}, 40, ui::kAccent);
  ui::text(box, "RateText", "rate.text", {0, -88}, {600, 40}, 24, ui::kTextDim);

  // Added before the stars, because they take their picture from rate.FilledStar.
  auto& rate = host.add<RateUs>();
  rate.storeAppPage = storeAppPage;
  sl::Ref<RateUs> ref(&rate);
  // Star i sits at x -200 + 100 * i and reports i + 1, so the middle one (i = 2) is at 0 and rates
  // 3. Stars keeps the same order.
  for (int i = 0; i < 5; ++i) {
    sl::Object& star = sl::RectTransform::create(box, "Stars" + std::to_string(i),
                                                 {-200.0f + 100.0f * static_cast<float>(i), 0.0f}, {86, 86});
    star.add<sl::Image>(rate.FilledStar).setColor(ui::kAccent);
    star.add<sl::Button>().addOnClick([ref, i] {
      if (ref) ref->Rate(i + 1);
    });
    rate.Stars.emplace_back(star.get<sl::Button>());
  }
  sl::Object& submit = ui::button(box, "SubmitButton", "", {0, 130}, {300, 76}, ui::kSuccess);
  ui::localize(submit, "rate.submit");
  submit.get<sl::Button>()->addOnClick([ref] {
    if (!ref) return;
    ref->Submit();
    ref->Close();
  });
  // Occupies the same spot as the submit button, so the two must not show together; this one
  // starts hidden.
  sl::Object& thanks = ui::button(box, "ThanksButton", "", {0, 130}, {300, 76}, ui::kSecondary);
  ui::localize(thanks, "rate.thanks");
  thanks.get<sl::Button>()->addOnClick([ref] {
    if (!ref) return;
    ref->Thanks();
    ref->Close();
  });
  thanks.setActive(false);
  sl::Object& close = ui::iconButton(box, "Close", "ui/close", {300, -170}, 56, ui::kDanger);
  close.get<sl::Button>()->addOnClick([ref] {
    if (ref) ref->Close();
  });

  rate.MainPanel = &panel;
  rate.SubmitButton = &submit;
  rate.ThanksButton = &thanks;
  panel.setActive(false);
  return host;
}

}  // namespace game
