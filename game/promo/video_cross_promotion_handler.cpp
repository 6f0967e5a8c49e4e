/*
 * Plays promo videos from a local cache and refreshes that cache from a downloaded descriptor.
 * start() loads the cached descriptor and runs updateUI, which fetches missing files, starts a
 * small looping video and then asks for updates. A newer descriptor goes through
 * updateMoreAppsPage back into updateUI, this time replacing the files. The fullscreen video runs
 * apart from this: PlayFullScreenPromoVideo starts it, update() watches it, and its end leads to
 * the still image and the close button. Both sides work from _currentDesc, whose item indexes also
 * name the cached files.
 */
#include "game/promo/video_cross_promotion_handler.h"

#include <limits>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "game/promo/sequence_with_data.h"
#include "game/promo/store_page.h"
#include "game/promo/video_cross_promo_utils.h"

namespace game {

namespace {

void info(bool on, const std::string& text) {
  if (on) sl::log::info(text);
}

// The pointer form of any_cast gives null instead of throwing, so an empty result or one of
// another type counts as false.
bool asBool(const std::any& v) {
  const bool* b = std::any_cast<bool>(&v);
  return b && *b;
}

void show(const sl::Ref<sl::Button>& b, bool on) {
  if (b) b->object().setActive(on);
}

}  // namespace

void VideoCrossPromotionHandler::start() {
  if (configFileUrl.empty()) {
    // Climbs to the topmost ancestor, so without a descriptor address the whole tree around this
    // component is switched off, not just its own object.
    sl::Object* root = &object();
    while (root->parent()) root = root->parent();
    root->setActive(false);
    sl::log::info("VideoCrossPromotion Disabled.");
    return;
  }
  if (VideoCrossPromoUtils::ConfigFileExists()) {
    loadConfig();
    startSequence(updateUI(false));
  } else if (!_updatesChecked) {
    checkForUpdates();
  }
  info(logOn, "SelfCrossPromo: data path: " + VideoCrossPromoUtils::GetSettingsFilePath().string());
}

void VideoCrossPromotionHandler::loadConfig() {
  std::vector<uint8_t> bytes;
  // Cleared first, so a failed read leaves no descriptor instead of a stale one; updateUI and
  // updateMoreAppsPage both handle that state.
  _currentDesc.reset();
  if (promo::readFile(VideoCrossPromoUtils::GetSettingsFilePath(), promo::kMaxDescriptorBytes, bytes)) {
    _currentDesc = promo::parseResponse(std::string(bytes.begin(), bytes.end()));
  } else {
    sl::log::error("SelfCrossPromo: Json parse error");
  }
}

void VideoCrossPromotionHandler::checkForUpdates() {
  // Set before the download begins, so the updateUI call at the end of that download does not
  // start another check. The flag is static: all handlers share it, and a failed download does not
  // reset it.
  _updatesChecked = true;
  startSequence(DownloadJsonDescriptor());
}

sl::Seq VideoCrossPromotionHandler::DownloadJsonDescriptor() {
  if (configFileUrl.empty()) co_return;
  auto options = sl::net::optionsFor(configFileUrl);
  // loadConfig reads the stored file with the same limit, so the two must change together.
  options.maxBytes = promo::kMaxDescriptorBytes;
  sl::net::HttpGet get = sl::net::Http::of(engine()).get(configFileUrl, options);
  while (!get.done()) co_await sl::nextFrame();
  if (!get.ok()) {
    sl::log::error("SelfCrossPromo: WWW error: " + get.error());
    co_return;
  }
  info(logOn, "SelfCrossPromo: Descriptor downloaded");
  sl::Seq next = updateMoreAppsPage(get.text());
  co_await next;
}

sl::Seq VideoCrossPromotionHandler::updateMoreAppsPage(std::string responseJson) {
  auto response = promo::parseResponse(responseJson);
  if (!response) {
    sl::log::error("SelfCrossPromo: Error parsing downloaded descriptor file");
    co_return;
  }
  bool forceReplace = false;
  if (VideoCrossPromoUtils::ConfigFileExists()) {
    // A cached file that did not parse leaves no descriptor. The lowest int then lets any higher
    // version replace it, and a count of 0 skips the removal below.
    const int cachedVersion = _currentDesc ? _currentDesc->Version : std::numeric_limits<int>::min();
    const int cachedCount = _currentDesc ? _currentDesc->AppsCount : 0;
    // An equal version is not new either: with version 4 cached, 4 stops here and 5 goes on.
    if (response->Version <= cachedVersion) {
      info(logOn, "SelfCrossPromo: Downloaded version is not new.");
      co_return;
    }
    // Going from 5 apps to 3 removes the files of indexes 3 and 4, which the new descriptor no
    // longer names.
    for (int i = response->AppsCount; i < cachedCount; ++i) {
      promo::removeFile(VideoCrossPromoUtils::GetVideoPath(i));
      promo::removeFile(VideoCrossPromoUtils::GetImagePath(i));
    }
    forceReplace = true;
  } else {
    info(logOn, "SelfCrossPromo: First time file load");
  }
  // The text is stored as received, so loadConfig can parse it again at a later start. If the
  // write fails, _currentDesc keeps its old value and no videos are fetched.
  if (!promo::writeFile(VideoCrossPromoUtils::GetSettingsFilePath(), responseJson.data(), responseJson.size())) {
    co_return;
  }
  _currentDesc = std::move(response);
  sl::Seq next = updateUI(forceReplace);
  co_await next;
}

sl::Seq VideoCrossPromotionHandler::updateUI(bool forceReplace) {
  if (!_currentDesc) {
    sl::log::error("SelfCrossPromo: desciptor is NULL");
    // A damaged cache would otherwise never be replaced: fetch a good one.
    if (!forceReplace && !_updatesChecked) checkForUpdates();
    co_return;
  }
  const auto& items = _currentDesc->Items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // File names hold only the index, so after a version change the file at i may belong to
    // another app; forceReplace fetches it even though it exists.
    if (forceReplace || !std::filesystem::exists(VideoCrossPromoUtils::GetVideoPath(i))) {
      // Waiting here frame by frame makes the downloads run one after another. A failed one is
      // logged and the loop goes on to the next app.
      SequenceWithData d(*this, DownloadVideo(i));
      while (d.sequence.running()) co_await sl::nextFrame();
      if (!d.resultOr(false)) sl::log::error("SelfCrossPromo: Failded to load videos");
    }
  }
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[static_cast<size_t>(i)].IsFullScreen != "Yes") continue;
    if (forceReplace || !std::filesystem::exists(VideoCrossPromoUtils::GetImagePath(i))) {
      SequenceWithData d(*this, DownloadImage(i));
      while (d.sequence.running()) co_await sl::nextFrame();
      if (!d.resultOr(false)) sl::log::error("SelfCrossPromo: Failded to load image");
    }
  }
  // Collects item indexes, not items: flags Yes, No, No give {1, 2}. The pick must be an item
  // index because Items and the video's file name both use it.
  std::vector<int> small;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[static_cast<size_t>(i)].IsFullScreen != "Yes") small.push_back(i);
  }
  if (!small.empty() && CrossPromoVideoPlayer && PromoVideoImage) {
    const int pick = small[static_cast<size_t>(engine().platform().randomRange(0, static_cast<int>(small.size())))];
    randomNumberofApps = pick;
    id = items[static_cast<size_t>(pick)].Id;
    PromoVideoImage->object().setActive(true);
    CrossPromoVideoPlayer->setPath(VideoCrossPromoUtils::GetVideoPath(pick));
    CrossPromoVideoPlayer->setLooping(true);
    PromoVideoImage->setPicture(CrossPromoVideoPlayer->pictureKey());
    CrossPromoVideoPlayer->play();
    if (auto* b = PromoVideoImage->object().get<sl::Button>()) b->addOnClick(getBtnAction(id));
  }
  // Comes last, so the check does not delay a cached video. With forceReplace set, this run is
  // itself the result of a check and needs no other.
  if (!forceReplace && !_updatesChecked) checkForUpdates();
}

// Yields one bool before it ends: false for a failed request, otherwise whether the file was
// written. The callers unpack it with asBool, so a value of another type would read as failure.
sl::Seq VideoCrossPromotionHandler::download(std::string url, std::filesystem::path file, size_t cap) {
  auto options = sl::net::optionsFor(configFileUrl);
  options.maxBytes = cap;
  options.totalTimeoutMs = 120000;
  sl::net::HttpGet get = sl::net::Http::of(engine()).get(url, options);
  while (!get.done()) co_await sl::nextFrame();
  if (!get.ok()) {
    sl::log::error("SelfCrossPromo: WWW error: " + get.error());
    const bool failed = false;
    co_yield failed;
    co_return;
  }
  const bool written = promo::writeFile(file, get.bytes().data(), get.bytes().size());
  co_yield written;
}

sl::Seq VideoCrossPromotionHandler::DownloadVideo(int index) {
  // Needs a descriptor and an index inside Items; updateUI makes sure of both before it calls.
  const std::string url = _currentDesc->Items[static_cast<size_t>(index)].VideoURL;
  info(logOn, "SelfCrossPromo: video URL: " + url);
  sl::Seq fetch = download(url, VideoCrossPromoUtils::GetVideoPath(index), promo::kMaxVideoBytes);
  std::any ok = co_await fetch;
  co_yield asBool(ok);
}

sl::Seq VideoCrossPromotionHandler::DownloadImage(int index) {
  const std::string url = _currentDesc->Items[static_cast<size_t>(index)].ImageURL;
  sl::Seq fetch = download(url, VideoCrossPromoUtils::GetImagePath(index), promo::kMaxImageBytes);
  std::any ok = co_await fetch;
  co_yield asBool(ok);
}

std::function<void()> VideoCrossPromotionHandler::getBtnAction(const std::string& appId) {
  return promo::storePageAction(storePageBase, appId);
}

void VideoCrossPromotionHandler::PlayFullScreenPromoVideo() {
  if (!_currentDesc || !FullScreenPromoPlayer || !FullScreenVideoPromoImage) return;
  std::vector<int> eligible;
  for (int i = 0; i < _currentDesc->AppsCount; ++i) {
    // Only "No" rules an app out here, while the small panel rules out only "Yes", so any other
    // value makes an app eligible for both.
    if (_currentDesc->Items[static_cast<size_t>(i)].IsFullScreen != "No") eligible.push_back(i);
  }
  if (eligible.empty()) return;
  const int pick = eligible[static_cast<size_t>(engine().platform().randomRange(0, static_cast<int>(eligible.size())))];
  fullScreenApp = pick;
  if (auto* b = FullScreenVideoPromoImage->object().get<sl::Button>()) {
    b->addOnClick(getBtnAction(_currentDesc->Items[static_cast<size_t>(pick)].Id));
  }
  FullScreenVideoPromoImage->object().setActive(true);
  // A new video starts without the buttons of an earlier one.
  show(FullScreenPromoSkipButton, false);
  show(FullScreenAdCloseButton, false);
  FullScreenPromoPlayer->setPath(VideoCrossPromoUtils::GetVideoPath(pick));
  FullScreenPromoPlayer->setLooping(false);
  FullScreenVideoPromoImage->setPicture(FullScreenPromoPlayer->pictureKey());
  // Loaded at the start and kept until StopFullScreenVideoPromo shows it in place of the video.
  FullScreenTexture = VideoCrossPromoUtils::GetTexture(pick);
  FullScreenPromoPlayer->play();
  // Cleared so that update() can show the skip button anew for this video; the flag below is what
  // makes update() watch it.
  isSkipEnable = false;
  isFullScreenPlaying = true;
}

void VideoCrossPromotionHandler::update() {
  if (CrossPromoVideoPlayer && PromoVideoImage && CrossPromoVideoPlayer->failed() &&
      PromoVideoImage->object().activeSelf()) {
    // A cached video that does not play leaves no empty frame behind.
    PromoVideoImage->object().setActive(false);
  }
  if (!isFullScreenPlaying || !FullScreenPromoPlayer) return;
  const sl::media::VideoPlayer& p = *FullScreenPromoPlayer;
  // The flag makes this happen once per video. The end of the video is tested afterwards, so a
  // skip button shown in the last frame is hidden again at once.
  if (p.time() > TimeToShowSkip && !isSkipEnable) {
    isSkipEnable = true;
    show(FullScreenPromoSkipButton, true);
  }
  // Frames count from 0, so the video is over once the frame number
  // reaches the count; a video that can't play counts as over at once.
  if (p.failed() || (p.frameCount() > 0 && p.frame() >= p.frameCount())) VideoCompleted();
}

void VideoCrossPromotionHandler::VideoCompleted() {
  isSkipEnable = false;
  isFullScreenPlaying = false;
  show(FullScreenPromoSkipButton, false);
  show(FullScreenAdCloseButton, true);
  StopFullScreenVideoPromo();
}

// Can also be called alone to end a video early, so it sets the flag and the buttons itself and
// does not rely on VideoCompleted.
void VideoCrossPromotionHandler::StopFullScreenVideoPromo() {
  if (FullScreenPromoPlayer) FullScreenPromoPlayer->stop();
  isFullScreenPlaying = false;
  show(FullScreenPromoSkipButton, false);
  show(FullScreenAdCloseButton, true);
  // Without a still image the last frame stays on the surface.
  if (FullScreenTexture && FullScreenVideoPromoImage) {
    // The image is given only a key, while the member keeps the picture itself alive after this
    // call; the next still replaces it.
    still_ = std::make_shared<sl::media::LivePicture>();
    still_->set(*FullScreenTexture);
    FullScreenVideoPromoImage->setPicture(still_->key());
  }
}

void VideoCrossPromotionHandler::CloseFullScreenAd() {
  // Leaves the player alone: StopFullScreenVideoPromo, which brings up the close button, has
  // already stopped it.
  if (FullScreenVideoPromoImage) FullScreenVideoPromoImage->object().setActive(false);
  show(FullScreenAdCloseButton, false);
}

}  // namespace game
