/*
 * Changes a label's font size; zero or a negative size is logged and the old one stays.
 */
#include "engine/ui/label.h"

#include "engine/core/log.h"

namespace sl {

void Label::setFontSize(int size) {
  if (size <= 0) {
    log::warning("Font size " + std::to_string(size) + " of \"" + object().name() + "\" is not positive; kept " +
                 std::to_string(fontSize_));
    return;
  }
  fontSize_ = size;
}

}  // namespace sl
