#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/net/http.h"

namespace sl {

// Fetches the remote configuration from its URL in the background once the
// game runs, and hands the values to the platform's RemoteConfig, which
// caches them in the data folder. A failed download keeps the cached values.
class RemoteConfigDownload : public EngineSystem {
 public:
  static constexpr size_t kMaxBytes = 64 * 1024;

  explicit RemoteConfigDownload(Engine& engine) : engine_(engine) {}
  // Installs the download for url; an empty url installs nothing.
  static void start(Engine& engine, const std::string& url);

  void onInput() override;
  bool finished() const { return finished_; }

 private:
  Engine& engine_;
  std::string url_;
  net::HttpGet get_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace sl
