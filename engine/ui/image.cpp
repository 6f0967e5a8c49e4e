/*
 * Stores an image's fill fraction, testing for NaN and infinity first because std::clamp would
 * pass a NaN through.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace sl {

void Image::setFillAmount(float amount) {
  if (!std::isfinite(amount)) {
    log::warning("Fill amount of \"" + object().name() + "\" is not a number; kept the old amount");
    return;
  }
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace sl
