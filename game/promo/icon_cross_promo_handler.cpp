/*
 * Shows a promoted app from the cache first and then looks for a newer descriptor. With a cache,
 * start loads it, updateUI fetches the missing icons and fills the panel, and the download begins
 * after that; without one, the download comes first. A newer descriptor is saved, its icons are
 * fetched again and the panel is refilled. _currentDesc carries the data between these steps, and
 * updatesChecked limits the download to one per run.
 */
#include "game/promo/icon_cross_promo_handler.h"

#include <limits>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "game/promo/sequence_with_data.h"
#include "game/promo/store_page.h"

namespace game {

namespace {

void info(bool on, const std::string& text) {
  if (on) sl::log::info(text);
}

}  // namespace

void IconCrossPromoHandler::start() {
  if (configFileUrl.empty()) {
    info(logOn, "SelfCrossPromo: no descriptor URL; cross-promotion is off");
    return;
  }
  if (std::filesystem::exists(settingsFilePath())) {
    loadConfig();
    startSequence(updateUI(false));
  } else if (!updatesChecked()) {
    // A failed download is not tried again in the same run, not even by the
    // next scene's copy of this handler.
    checkForUpdates();
  }
  info(logOn, "SelfCrossPromo: data path: " + settingsFilePath().string());
}

// _currentDesc is emptied first, so a failed read or parse leaves none; updateUI takes that as a
// damaged cache and starts a download.
void IconCrossPromoHandler::loadConfig() {
  std::vector<uint8_t> bytes;
  _currentDesc.reset();
  if (promo::readFile(settingsFilePath(), promo::kMaxDescriptorBytes, bytes)) {
    _currentDesc = promo::parseResponse(std::string(bytes.begin(), bytes.end()));
  } else {
    sl::log::error("SelfCrossPromo: Json parse error");
  }
}

void IconCrossPromoHandler::checkForUpdates() {
  // Set before the download starts, so the updateUI at the end of that download finds it set and
  // does not start another.
  updatesChecked() = true;
  startSequence(DownloadJsonDescriptor());
}

sl::Seq IconCrossPromoHandler::DownloadJsonDescriptor() {
  if (configFileUrl.empty()) co_return;
  auto options = sl::net::optionsFor(configFileUrl);
  options.maxBytes = promo::kMaxDescriptorBytes;
  sl::net::HttpGet get = sl::net::Http::of(engine()).get(configFileUrl, options);
  while (!get.done()) co_await sl::nextFrame();
  if (!get.ok()) {
    sl::log::error("SelfCrossPromo: WWW error: " + get.error());
    co_return;
  }
  info(logOn, "SelfCrossPromo: Descriptor downloaded");
  // The sequence gets a name before it is awaited; sequence_with_data.cpp tells why temporaries
  // stay out of co_await.
  sl::Seq next = updateMoreAppsPage(get.text());
  co_await next;
}

// The text is taken by value because the coroutine must own it across its suspensions.
sl::Seq IconCrossPromoHandler::updateMoreAppsPage(std::string responseJson) {
  auto response = promo::parseResponse(responseJson);
  if (!response) {
    sl::log::error("SelfCrossPromo: Error parsing downloaded descriptor file");
    co_return;
  }
  bool forceReplace = false;
  if (std::filesystem::exists(settingsFilePath())) {
    // An unreadable cache is older than anything, so any readable
    // descriptor replaces it.
    const int cachedVersion = _currentDesc ? _currentDesc->Version : std::numeric_limits<int>::min();
    const int cachedCount = _currentDesc ? _currentDesc->AppsCount : 0;
    // An equal version counts as old: with 3 cached, 3 is dropped and 4 is taken. Changed content
    // under the same number is therefore not picked up.
    if (response->Version <= cachedVersion) {
      info(logOn, "SelfCrossPromo: Downloaded version is not new.");
      co_return;
    }
    // Removes the icons of positions the new list no longer has: going from 5 apps to 3 deletes 3
    // and 4. Lower positions are overwritten by the forced download.
    for (int i = response->AppsCount; i < cachedCount; ++i) {
      if (std::filesystem::exists(imagePath(i))) promo::removeFile(imagePath(i));
    }
    forceReplace = true;
  } else {
    info(logOn, "SelfCrossPromo: First time file load");
  }
  // Saved before it is taken over, so when the write fails the descriptor in memory stays as it
  // was.
  if (!promo::writeFile(settingsFilePath(), responseJson.data(), responseJson.size())) co_return;
  _currentDesc = std::move(response);
  sl::Seq next = updateUI(forceReplace);
  co_await next;
}

// forceReplace is true only after a newer descriptor replaced a cached one; every icon is then
// fetched again, since a position may now belong to another app. Otherwise only missing icons are
// fetched.
sl::Seq IconCrossPromoHandler::updateUI(bool forceReplace) {
  if (!_currentDesc) {
    sl::log::error("SelfCrossPromo: desciptor is NULL");
    // A damaged cache would otherwise never be replaced: fetch a good one.
    if (!forceReplace && !updatesChecked()) checkForUpdates();
    co_return;
  }
  for (int i = 0; i < _currentDesc->AppsCount; ++i) {
    if (forceReplace || !std::filesystem::exists(imagePath(i))) {
      SequenceWithData download(*this, downloadImage(i));
      while (download.sequence.running()) co_await sl::nextFrame();
      // One failed icon is logged and the loop goes on, so the other apps still get theirs.
      if (!download.resultOr(false)) sl::log::error("SelfCrossPromo: Failded to load image");
    }
  }
  updatePanel();
  // Comes last so that a new descriptor cannot replace _currentDesc while the loop above is still
  // walking it.
  if (!forceReplace && !updatesChecked()) checkForUpdates();
}

// Yields true once the icon is written and false on failure; SequenceWithData keeps that last
// value for updateUI. The index must be below AppsCount.
sl::Seq IconCrossPromoHandler::downloadImage(int index) {
  const std::string url = _currentDesc->Items[static_cast<size_t>(index)].IconUrl;
  // Icons come from the same server as the descriptor: plain http only when
  // the descriptor's own URL is plain http.
  auto options = sl::net::optionsFor(configFileUrl);
  options.maxBytes = promo::kMaxImageBytes;
  sl::net::HttpGet get = sl::net::Http::of(engine()).get(url, options);
  while (!get.done()) co_await sl::nextFrame();
  if (!get.ok()) {
    sl::log::error("SelfCrossPromo: WWW error: " + get.error());
    const bool failed = false;
    co_yield failed;
    co_return;
  }
  const auto& bytes = get.bytes();
  const bool written = promo::writeFile(imagePath(index), bytes.data(), bytes.size());
  co_yield written;
}

std::function<void()> IconCrossPromoHandler::getBtnAction(const std::string& appId) {
  return promo::storePageAction(storePageBase, appId);
}

void IconCrossPromoHandler::updatePanel() {
  if (!_currentDesc || _currentDesc->Items.empty()) return;
  const int index = engine().platform().randomRange(0, static_cast<int>(_currentDesc->Items.size()));
  // From here on the fullscreen handler's OpenPromotion has an app to show.
  randomNumberofApps = index;
  id = _currentDesc->Items[static_cast<size_t>(index)].Id;
  // The picked entry can be the running app itself; its picture is then hidden.
  if (id == engine().platform().appId()) {
    if (PromoImage) PromoImage->object().setActive(false);
  } else if (PromoImage) {
    if (SpritePtr s = sprite(index)) {
      // The image gets only a key, so the sprite behind it has to be held here for as long as it
      // is shown.
      shown_ = s;
      PromoImage->setPicture(s->key());
    }
  }
  if (PromoTitle) PromoTitle->setText(_currentDesc->Items[static_cast<size_t>(index)].AppTitle);
  if (PlayBtn) PlayBtn->addOnClick(getBtnAction(id));
  panelFilled();
}

}  // namespace game
