/*
 * Runs one HTTP GET as a small state machine polled from onInput: the first poll sends the
 * request, later ones return at once until it is done, and the body then goes to
 * RemoteConfig::applyDownload. start resets both flags, so the next poll sends a new request.
 */
#include "engine/platform/remote_config_download.h"

#include "engine/core/log.h"

namespace sl {

void RemoteConfigDownload::start(Engine& engine, const std::string& url) {
  if (url.empty()) return;
  RemoteConfigDownload& d = engine.install<RemoteConfigDownload>();
  d.url_ = url;
  d.started_ = false;
  d.finished_ = false;
}

void RemoteConfigDownload::onInput() {
  if (finished_ || url_.empty()) return;
  if (!started_) {
    started_ = true;
    net::GetOptions o = net::optionsFor(url_);
    o.maxBytes = kMaxBytes;
    get_ = net::Http::of(engine_).get(url_, o);
  }
  if (!get_.done()) return;
  // Set before the result is judged, so a failed download is not tried again until start is
  // called.
  finished_ = true;
  if (!get_.ok() || get_.status() != 200) {
    log::warning("RemoteConfig: the download from " + url_ + " failed (" +
                 (get_.error().empty() ? "status " + std::to_string(get_.status()) : get_.error()) +
                 "); the last values stay");
    return;
  }
  if (engine_.platform().remoteConfig().applyDownload(get_.text())) log::info("RemoteConfig: values downloaded");
}

}  // namespace sl
