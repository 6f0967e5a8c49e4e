#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace game {

// A language list: ticks one entry as the player picks it; the language is
// applied and stored only when the choice is confirmed (or the settings
// panel saves). The first list ever created stores English at once.
class SetLanguage : public sl::Component {
 public:
  std::vector<std::string> Languages;
  std::vector<sl::Ref<sl::Object>> Ticks;
  int currentSelectedLanguage = 0;
  static inline sl::Ref<SetLanguage> setLanguageInstance;

  void awake() override;
  void onEnable() override;

  void ChangeLanguage(int LanguageID);
  void SaveNewSelectedLanguage();

  // "SelectedLanguage" as an index of Languages: a stored value outside the
  // list is logged and taken as 0 (English).
  int storedLanguage() const;

 private:
  void tick(int index);
  void apply(int index);
};

}  // namespace game
