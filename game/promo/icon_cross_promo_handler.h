#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/promo/cross_promo_descriptor.h"
#include "game/promo/promo_files.h"

namespace game {

// What the small panel and the fullscreen window share: the descriptor
// download with its version rule, the icon cache and the panel update.
// The two handlers differ in their cache files and their own
// once-per-run flag.
class IconCrossPromoHandler : public sl::Component {
 public:
  bool logOn = true;
  std::string configFileUrl;
  std::string storePageBase;
  std::optional<CrossPromoDescriptor> _currentDesc;

  sl::Ref<sl::Image> PromoImage;
  sl::Ref<sl::Button> PlayBtn;
  sl::Ref<sl::Object> PromoWindow;
  // Shows the picked app's title when the scene gives it a label.
  sl::Ref<sl::Label> PromoTitle;
  int randomNumberofApps = -1;
  std::string id;

  void start() override;

  void loadConfig();
  void checkForUpdates();
  sl::Seq DownloadJsonDescriptor();
  sl::Seq updateMoreAppsPage(std::string responseJson);
  sl::Seq updateUI(bool forceReplace);
  sl::Seq downloadImage(int index);
  std::function<void()> getBtnAction(const std::string& appId);

 protected:
  // The handler class's own flag: a descriptor download was started in
  // this run.
  virtual bool& updatesChecked() = 0;
  virtual std::filesystem::path settingsFilePath() const = 0;
  virtual std::filesystem::path imagePath(int index) const = 0;
  virtual SpritePtr sprite(int index) const = 0;
  // After the panel shows an app (the small panel opens its window).
  virtual void panelFilled() {}

 private:
  void updatePanel();
  SpritePtr shown_;  // keeps the picture on PromoImage alive
};

}  // namespace game
