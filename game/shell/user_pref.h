#pragma once

#include <vector>

#include "engine/core/component.h"

namespace sl {
class Image;
class Label;
}  // namespace sl

namespace game {

// Shows the stored player name and avatar on a screen without the profile
// dialog.
class user_Pref : public sl::Component {
 public:
  std::vector<sl::Ref<sl::Object>> avatarAll;
  sl::Ref<sl::Image> displayAvatar;
  sl::Ref<sl::Label> displayField;

  void start() override;
};

}  // namespace game
