/*
 * Runs the rating dialog around one stored flag. OpenRateUs does nothing once keys::RateUs is set;
 * otherwise it shows the panel with all stars filled and the submit button up. Rate repaints the
 * stars and picks which button shows, and only Submit sets the flag, so a closed dialog can open
 * again.
 */
#include "game/gameplay/rate_us.h"

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/progress/pref_keys.h"

namespace game {

void RateUs::awake() {
  // A second dialog destroys its own object and the first stays the instance.
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
}

void RateUs::OpenRateUs() {
  if (sl::prefs().getInt(keys::RateUs, 0) != 0) return;
  if (MainPanel) MainPanel->setActive(true);
  for (auto& s : Stars) {
    if (s) {
      if (auto* img = s->object().get<sl::Image>()) img->setPicture(FilledStar);
    }
  }
  if (SubmitButton) SubmitButton->setActive(true);
  if (ThanksButton) ThanksButton->setActive(false);
}

void RateUs::Rate(int value) {
  for (size_t i = 0; i < Stars.size(); ++i) {
    if (!Stars[i]) continue;
    if (auto* img = Stars[i]->object().get<sl::Image>()) {
      // A value of 4 fills indices 0 to 3 and empties the fifth.
      img->setPicture(static_cast<int>(i) < value ? FilledStar : star);
    }
  }
  const bool good = value >= 4;
  if (SubmitButton) SubmitButton->setActive(good);
  if (ThanksButton) ThanksButton->setActive(!good);
}

void RateUs::Submit() {
  engine().platform().openUrl(storeAppPage + engine().platform().appId());
  sl::prefs().setInt(keys::RateUs, 1);
}

void RateUs::Thanks() {}

void RateUs::Close() {
  if (MainPanel) MainPanel->setActive(false);
}

}  // namespace game
