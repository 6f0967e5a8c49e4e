#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace sl::net {

// Limits of one GET. The defaults suit small downloads from the maker's
// server; callers lower maxBytes to what the kind of file needs.
struct GetOptions {
  // https only, unless the caller's configured URL itself names http.
  bool allowHttp = false;
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  // Fewer than stallBytesPerSecond for this long ends the transfer.
  long stallSeconds = 10;
  long stallBytesPerSecond = 1;
  size_t maxBytes = 1u << 20;
  int maxRedirects = 5;
};

// Options for a URL that comes from a setting: http is allowed only when
// the URL is an explicit http:// address.
GetOptions optionsFor(const std::string& configuredUrl);
bool isHttpUrl(const std::string& url);

// What a finished GET reports: an error text, or the status and body.
struct Response {
  bool done = false;
  std::string error;  // empty on success
  long status = 0;
  std::vector<uint8_t> body;
  std::string text() const { return std::string(body.begin(), body.end()); }
  bool ok() const { return done && error.empty(); }
};

// A started GET. Copies share the request; holding one does not keep the
// transfer going once the Http system is gone.
class HttpGet {
 public:
  HttpGet() = default;
  explicit HttpGet(std::shared_ptr<Response> r) : r_(std::move(r)) {}
  bool valid() const { return r_ != nullptr; }
  bool done() const { return !r_ || r_->done; }
  bool ok() const { return r_ && r_->ok(); }
  const std::string& error() const;
  long status() const { return r_ ? r_->status : 0; }
  const std::vector<uint8_t>& bytes() const;
  std::string text() const { return r_ ? r_->text() : std::string(); }

 private:
  std::shared_ptr<Response> r_;
};

// Background HTTP GET. Transfers advance without blocking when the engine
// polls, once a frame before the updates; a result is visible to every
// update and sequence of the frame it finished in.
class Http : public EngineSystem {
 public:
  explicit Http(Engine& engine);
  ~Http() override;
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The engine's Http, installed on first use.
  static Http& of(Engine& engine);
  // Opens libcurl now (from any thread) rather than at the first GET.
  static void preload();

  // Starts a GET. When the platform reports no network, or the URL is not
  // allowed, the request is done at once with an error text.
  HttpGet get(const std::string& url, const GetOptions& options = {});

  // Advances every transfer without waiting; called by the frame.
  void poll();
  size_t activeCount() const;

  void onInput() override { poll(); }

 private:
  struct Impl;
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl::net
