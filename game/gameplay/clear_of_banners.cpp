#include "game/gameplay/clear_of_banners.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/phone_overlay.h"
#include "engine/ui/rect_transform.h"

namespace game {

void ClearOfBanners::start() { home_ = object().localPosition(); }

void ClearOfBanners::update() {
  const float banner = sl::bottomBannerHeight(engine());
  // The element's bottom edge as it would be at home (y grows downwards).
  const float bottom = sl::RectTransform::of(object()).canvasRect().max.y + lift_;
  const float limit = sl::Canvas::kReferenceSize.y - banner - margin;
  const float wanted = banner > 0.0f ? std::max(0.0f, bottom - limit) : 0.0f;
  if (lift_ == wanted) return;
  // Real time: the banner comes and goes with the pause, when game time stands.
  const float dt = engine().clock().unscaledDeltaTime();
  const float k = riseSeconds > 0.0f ? 1.0f - std::exp(-3.0f * dt / riseSeconds) : 1.0f;
  lift_ += (wanted - lift_) * k;
  if (std::abs(wanted - lift_) < 0.5f) lift_ = wanted;
  object().setLocalPosition(home_ - glm::vec3(0.0f, lift_, 0.0f));
}

}  // namespace game
