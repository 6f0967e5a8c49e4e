#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/media/live_picture.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/promo/cross_promo_descriptor.h"
#include "game/promo/promo_files.h"

namespace game {

// Promo videos of the maker's apps: a small one looping on a panel, and a
// fullscreen one the ad policy starts, with skip and close buttons and the
// app's still image at the end.
class VideoCrossPromotionHandler : public sl::Component {
 public:
  static inline bool _updatesChecked = false;
  static std::optional<CrossPromoDescriptor> parseResponse(const std::string& json) { return promo::parseResponse(json); }
  static AppItem parseItem(const nlohmann::json& node) { return promo::parseItem(node); }

  bool logOn = true;
  std::string configFileUrl;
  std::string storePageBase;
  sl::Ref<sl::media::VideoPlayer> CrossPromoVideoPlayer;
  sl::Ref<sl::Image> PromoVideoImage;
  sl::Ref<sl::media::VideoPlayer> FullScreenPromoPlayer;
  sl::Ref<sl::Image> FullScreenVideoPromoImage;
  float TimeToShowSkip = 5.0f;
  sl::Ref<sl::Button> FullScreenPromoSkipButton;
  sl::Ref<sl::Button> FullScreenAdCloseButton;
  sl::Ref<sl::Object> PromoWindow;

  std::optional<CrossPromoDescriptor> _currentDesc;
  int randomNumberofApps = -1;
  std::string id;
  bool isSkipEnable = false;
  bool isFullScreenPlaying = false;
  Texture2D FullScreenTexture;
  // The app whose fullscreen video was started last.
  int fullScreenApp = -1;

  void start() override;
  void update() override;

  void PlayFullScreenPromoVideo();
  void StopFullScreenVideoPromo();
  void CloseFullScreenAd();
  void VideoCompleted();

  void loadConfig();
  void checkForUpdates();
  sl::Seq DownloadJsonDescriptor();
  sl::Seq updateMoreAppsPage(std::string responseJson);
  sl::Seq updateUI(bool forceReplace);
  sl::Seq DownloadVideo(int index);
  sl::Seq DownloadImage(int index);
  std::function<void()> getBtnAction(const std::string& appId);

 private:
  sl::Seq download(std::string url, std::filesystem::path file, size_t cap);
  std::shared_ptr<sl::media::LivePicture> still_;
};

}  // namespace game
