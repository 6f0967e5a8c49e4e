#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {
class Image;
class Label;
}  // namespace sl

namespace game {

// The player profile dialog: a name and an avatar, kept in the store. Shown
// at its creation while no profile exists; otherwise it only puts the stored
// name and avatar on its display widgets.
class loginScript : public sl::Component {
 public:
  sl::Ref<sl::Object> loginDialogue;
  sl::Ref<sl::Object> userNameDialogue;
  std::string userName;
  sl::Ref<sl::Object> inputField;
  sl::Ref<sl::Image> displayAvatar;
  sl::Ref<sl::Label> displayField;
  sl::Ref<sl::Object> avatarDialogue;
  std::vector<sl::Ref<sl::Object>> avatarAll;
  std::vector<sl::Ref<sl::Object>> avatarHovers;
  int avatarCount = 0;
  sl::Ref<sl::Label> warningText;

  static constexpr float kWarningSeconds = 0.4f;

  void awake() override;

  void avatar1(int temp);
  void storeName();
  void okAvatarDialogue();
  void warningOFF();

 private:
  void showStoredAvatar();
};

}  // namespace game
