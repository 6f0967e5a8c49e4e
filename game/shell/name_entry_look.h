#pragma once

#include "engine/core/component.h"

namespace sl {
class Image;
}

namespace game {

// The name field's look: takes the keyboard as soon as it is shown, shows
// its hint while empty, and lights its frame while it has the keyboard.
class NameEntryLook : public sl::Component {
 public:
  sl::Ref<sl::Object> placeholder;
  sl::Ref<sl::Image> frame;

  void onEnable() override;
  void update() override;
};

}  // namespace game
