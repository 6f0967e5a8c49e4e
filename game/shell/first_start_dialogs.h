#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class Canvas;
}

namespace game {

// The garage's first-start dialogs, one at a time in their order (profile,
// privacy, welcome bonus, language), however each comes up: a dialog that
// shows while another is up is hidden and waits its turn. While one shows,
// the front layer is drawn below the dialogs. Once none is left (and the
// bonus celebration is over) the daily reward gets its chance.
class FirstStartDialogs : public sl::Component {
 public:
  std::vector<sl::Ref<sl::Object>> dialogs;
  // Offered in its turn when no language was chosen yet and the bonus is
  // not there to lead to it (claimed on the splash).
  sl::Ref<sl::Object> languagePanel;
  // The bonus celebration; the language panel follows it.
  sl::Ref<sl::Object> celebration;
  // Started (shown) once the dialogs are done, when it was held back.
  sl::Ref<sl::Object> dailyReward;
  sl::Ref<sl::Canvas> frontLayer;

  void start() override;
  void lateUpdate() override;

  // The dialog shown now, or nullptr.
  sl::Object* current() const;

 private:
  void arrange();
  int current_ = -1;
  std::vector<bool> pending_;
  int frontOrder_ = 0;
  bool lowered_ = false;
  bool done_ = false;
};

}  // namespace game
