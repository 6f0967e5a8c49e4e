/*
 * Turns GET requests into libcurl transfers that advance only while poll() runs. get() either
 * returns a handle that is already done, with an error, or registers a Transfer; poll() lets
 * libcurl work, the write callback collects the body, and finish() settles status and error. The
 * Transfer and the caller's HttpGet share one Response, so a result outlives its transfer. Nothing
 * here locks, so get(), poll() and destruction must not overlap.
 */
#include "engine/net/http.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "engine/core/log.h"
#include "engine/net/curl_api.h"

namespace sl::net {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// Handles without a response return references to these, so they have to outlive the call.
const std::string kNoError;
const std::vector<uint8_t> kNoBytes;

}  // namespace

bool isHttpUrl(const std::string& url) { return startsWithNoCase(url, "http://"); }

GetOptions optionsFor(const std::string& configuredUrl) {
  GetOptions o;
  o.allowHttp = isHttpUrl(configuredUrl);
  return o;
}

const std::string& HttpGet::error() const { return r_ ? r_->error : kNoError; }
const std::vector<uint8_t>& HttpGet::bytes() const { return r_ ? r_->body : kNoBytes; }

// libcurl keeps raw pointers to this struct and its errorBuffer, so it must stay at one heap
// address until its easy handle is cleaned up. A null `easy` marks it finished and ready to be
// erased.
struct Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<Response> response;
  size_t maxBytes = 0;
  bool overCap = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Http::Impl {
  const curl::Api* api = curl::api();
  CURLM* multi = nullptr;
  std::chrono::steady_clock::time_point lastPerform{};
  std::vector<std::unique_ptr<Transfer>> transfers;

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // libcurl only enforces its own cap from a Content-Length header; a
    // body without one is cut off here.
    if (t->response->body.size() + n > t->maxBytes) {
      // Returning less than `n` makes libcurl abort with a write error; the flag lets finish()
      // name the real cause. With maxBytes 100 and 90 stored, a chunk of 10 is accepted and one of
      // 11 refused whole.
      t->overCap = true;
      return 0;
    }
    t->response->body.insert(t->response->body.end(), data, data + n);
    return n;
  }

  void finish(Transfer& t, CURLcode code) {
    Response& r = *t.response;
    long status = 0;
    api->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    // The size cap is tested first, since a refused chunk also arrives as a failing code and would
    // otherwise be reported as a plain write error.
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
      r.error = "response larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
      r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(api->curl_easy_strerror(code));
      if (!r.error.empty() && r.error.back() == '\n') r.error.pop_back();
    } else if (status < 200 || status >= 300) {
      // A transfer libcurl considers successful can still carry a 404, which counts as an error
      // here.
      r.error = "HTTP " + std::to_string(status);
    }
    // Any error drops the body, so a partial download or an error page is never handed out.
    if (!r.error.empty()) r.body.clear();
    r.done = true;
    // The handle has to leave the multi before it is cleaned up, and the status had to be read
    // before either.
    api->curl_multi_remove_handle(multi, t.easy);
    api->curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
};

// `multi` stays null when libcurl is missing or fails to start, and get() then refuses requests.
Http::Http(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  if (impl_->api) impl_->multi = impl_->api->curl_multi_init();
}

// Callers may still hold handles, so unfinished requests end as "cancelled" instead of staying
// pending forever. Easy handles go before the multi they belong to.
Http::~Http() {
  for (auto& t : impl_->transfers) {
    if (!t->easy) continue;
    impl_->api->curl_multi_remove_handle(impl_->multi, t->easy);
    impl_->api->curl_easy_cleanup(t->easy);
    t->response->error = "cancelled";
    t->response->body.clear();
    t->response->done = true;
  }
  if (impl_->multi) impl_->api->curl_multi_cleanup(impl_->multi);
}

Http& Http::of(Engine& engine) { return engine.install<Http>(); }

void Http::preload() { curl::api(); }

HttpGet Http::get(const std::string& url, const GetOptions& options) {
  auto response = std::make_shared<Response>();
  auto fail = [&](std::string why) {
    response->error = std::move(why);
    response->done = true;
    return HttpGet(response);
  };
  const bool https = startsWithNoCase(url, "https://");
  const bool http = isHttpUrl(url);
  if (!https && !(http && options.allowHttp)) {
    return fail(http ? "plain http is not allowed for " + url : "unsupported URL: " + url);
  }
  if (!engine_.platform().reachable()) return fail("network unreachable");
  if (!impl_->multi) return fail("HTTP is not available");
  // A non-null multi implies a loaded api, so this needs no check of its own.
  const curl::Api& c = *impl_->api;

  auto t = std::make_unique<Transfer>();
  t->response = response;
  t->maxBytes = options.maxBytes;
  CURL* e = c.curl_easy_init();
  if (!e) return fail("HTTP is not available");
  t->easy = e;
  // Redirects get the same list as the URL, so an https-only request cannot be redirected to plain
  // http.
  const char* protocols = options.allowHttp ? "http,https" : "https";
  c.curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  c.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  c.curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  c.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  c.curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
  c.curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  c.curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  c.curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.stallBytesPerSecond);
  c.curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
  c.curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  c.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  c.curl_easy_setopt(e, CURLOPT_USERAGENT, "Stuntline/0.1");
  c.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::write);
  c.curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  c.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  c.curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Cancelling must not wait for a name lookup still in flight (the system
  // resolver cannot be interrupted, and it can take seconds to give up):
  // libcurl then leaves that thread to finish on its own.
  c.curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
  // Transfer does not free its easy handle, so this path must do it by hand.
  if (c.curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    c.curl_easy_cleanup(e);
    return fail("HTTP is not available");
  }
  impl_->transfers.push_back(std::move(t));
  return HttpGet(response);
}

void Http::poll() {
  if (impl_->transfers.empty()) return;
  // Headless runs step a frame every few microseconds, and libcurl (while
  // a name lookup runs, mostly) has nothing new to say that often; a
  // rendered frame is far longer than this and polls every time.
  constexpr auto kPollEvery = std::chrono::microseconds(250);
  const auto now = std::chrono::steady_clock::now();
  // Time counts from the last call that did work: after one at 0 µs, calls at 100 and 200 return
  // here and one at 300 goes through.
  if (now - impl_->lastPerform < kPollEvery) return;
  impl_->lastPerform = now;
  const curl::Api& c = *impl_->api;
  int running = 0;
  c.curl_multi_perform(impl_->multi, &running);
  int left = 0;
  while (CURLMsg* m = c.curl_multi_info_read(impl_->multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    c.curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    // finish() removes the handle, which invalidates `m`; the result code is passed by value
    // before that.
    if (t) impl_->finish(*t, m->data.result);
  }
  // Erased only after the message loop, so the pointers libcurl hands back there stay valid.
  std::erase_if(impl_->transfers, [](const std::unique_ptr<Transfer>& t) { return t->easy == nullptr; });
}

size_t Http::activeCount() const { return impl_->transfers.size(); }

}  // namespace sl::net
