/*
 * Drives the HTTP client against a loopback server on this machine and checks bodies, redirects,
 * error texts, refusals and shutdown. A get() returns a handle at once, and the tests then run
 * engine frames until that handle is done. Requests that must not be sent are expected to be done
 * immediately, without any frame. The last two tests destroy the engine in mid-request and look at
 * the handle that outlives it.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <chrono>

#include "net/hanging_lookup.h"
#include "net/loopback_server.h"

namespace {

using namespace std::chrono_literals;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started());
    engine.platform().setReachable(true);
  }

  // Frames of 1/60 s until the GET is done; a real-time bound keeps a
  // broken transfer from hanging the suite.
  int runUntilDone(const sl::net::HttpGet& g, std::chrono::seconds bound = 10s) {
    // Reaching the bound is not reported here; callers notice it because the handle is still not
    // done or not ok.
    auto end = std::chrono::steady_clock::now() + bound;
    int frames = 0;
    while (!g.done() && std::chrono::steady_clock::now() < end) {
      engine.frame(1.0 / 60);
      ++frames;
      std::this_thread::sleep_for(1ms);
    }
    return frames;
  }

  // Members are built in this order and destroyed in reverse: http needs a living engine, and the
  // server outlasts the engine that is connected to it.
  testnet::LoopbackServer server;
  sl::Engine engine;
  sl::net::Http& http = sl::net::Http::of(engine);
};

TEST_F(HttpTest, FetchesABodyByteForByteWithoutBlockingTheFrame) {
  // The explicit length is needed because the text contains a zero byte. The 14 bytes are 13
  // characters and the closing zero.
  std::string body("PNG\0\x01\xff binary", 14);
  server.setBody("/a.bin", body);
  auto g = http.get(server.url("/a.bin"), sl::net::optionsFor(server.url("/")));
  EXPECT_FALSE(g.done());  // started, not waited for
  runUntilDone(g);
  ASSERT_TRUE(g.ok()) << g.error();
  EXPECT_EQ(g.status(), 200);
  EXPECT_EQ(g.text(), body);
  EXPECT_EQ(http.activeCount(), 0u);
}

TEST_F(HttpTest, FollowsARedirectAndStopsARedirectLoop) {
  server.set("/old", {.status = 302, .location = "/new"});
  server.setBody("/new", "moved here");
  server.set("/loop", {.status = 302, .location = "/loop"});
  auto moved = http.get(server.url("/old"), sl::net::optionsFor(server.url("/")));
  auto loop = http.get(server.url("/loop"), sl::net::optionsFor(server.url("/")));
  runUntilDone(moved);
  runUntilDone(loop);
  EXPECT_EQ(moved.text(), "moved here");
  EXPECT_FALSE(loop.ok());
  EXPECT_NE(loop.error().find("redirect"), std::string::npos) << loop.error();
  EXPECT_EQ(server.count("/loop"), 6);  // the first request and five redirects
}

TEST_F(HttpTest, ReportsFailuresAsText) {
  // 5000 bytes against a cap of 4096. With a Content-Length the excess is known from the headers;
  // without one it shows only as the bytes arrive.
  const std::string big(5000, 'x');
  server.setBody("/big", big);
  server.set("/big-unsized", {.body = big, .sendLength = false});
  server.set("/stall", {.body = std::string(100, 'y'), .stallAfterBytes = 10});
  sl::net::GetOptions capped = sl::net::optionsFor(server.url("/"));
  capped.maxBytes = 4096;
  sl::net::GetOptions impatient = sl::net::optionsFor(server.url("/"));
  // The stalled route sends 10 body bytes and then falls silent, so its rate drops below 10 bytes
  // per second and stays there for the one second allowed.
  impatient.stallSeconds = 1;
  impatient.stallBytesPerSecond = 10;

  struct Case {
    const char* what;
    sl::net::HttpGet get;
    // An empty string is found in any text, so those cases only require that some error is given.
    const char* errorPart;
  };
  std::vector<Case> cases = {
      {"missing", http.get(server.url("/nothing"), capped), "HTTP 404"},
      {"oversize with a length", http.get(server.url("/big"), capped), "larger than 4096"},
      {"oversize without a length", http.get(server.url("/big-unsized"), capped), "larger than 4096"},
      {"stalled", http.get(server.url("/stall"), impatient), ""},
      {"refused connection", http.get("http://127.0.0.1:1/x", capped), ""},
  };
  // The requests were all started while the list was being built, so they run side by side and
  // each wait also moves the others on.
  for (auto& c : cases) runUntilDone(c.get);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.get.done());
    EXPECT_FALSE(c.get.ok());
    EXPECT_FALSE(c.get.error().empty());
    EXPECT_NE(c.get.error().find(c.errorPart), std::string::npos) << c.get.error();
    // The stalled transfer had already received part of its body, and a failed request must not
    // hand that out.
    EXPECT_TRUE(c.get.bytes().empty());
  }
}

TEST_F(HttpTest, RefusesAtOnceWhatItMustNotFetch) {
  // The path exists on the server, so a refusal cannot be mistaken for a 404.
  server.setBody("/a", "a");
  struct Case {
    std::string url;
    sl::net::GetOptions options;
  };
  sl::net::GetOptions httpsOnly;  // the default
  std::vector<Case> cases = {
      {server.url("/a"), httpsOnly},        // http not named by the setting
      {"file:///etc/passwd", sl::net::optionsFor("http://x/")},
      {"ftp://127.0.0.1/a", sl::net::optionsFor("http://x/")},
      {"127.0.0.1/a", sl::net::optionsFor("http://x/")},
  };
  for (auto& c : cases) {
    auto g = http.get(c.url, c.options);
    EXPECT_TRUE(g.done()) << c.url;
    EXPECT_FALSE(g.error().empty()) << c.url;
  }
  engine.platform().setReachable(false);
  auto offline = http.get(server.url("/a"), sl::net::optionsFor(server.url("/")));
  EXPECT_TRUE(offline.done());
  EXPECT_EQ(offline.error(), "network unreachable");
  // Covers the refused URLs and the offline attempt together: none of them reached the server.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(sl::net::optionsFor("https://example.org/x").allowHttp);
  EXPECT_TRUE(sl::net::optionsFor("HTTP://example.org/x").allowHttp);
}

TEST(Http, PendingRequestsEndCancelledWithTheSystem) {
  testnet::LoopbackServer server;
  // Zero sends the headers but no body byte, so the request is still open when the engine goes
  // away.
  server.set("/stall", {.body = std::string(100, 'y'), .stallAfterBytes = 0});
  sl::net::HttpGet g;
  {
    sl::Engine other;
    other.platform().setReachable(true);
    g = sl::net::Http::of(other).get(server.url("/stall"), sl::net::optionsFor(server.url("/")));
    for (int i = 0; i < 5; ++i) other.frame(1.0 / 60);
  }
  EXPECT_TRUE(g.done());
  EXPECT_EQ(g.error(), "cancelled");
}

// A player quitting while the promo server's name is still being looked up
// (no network: the system resolver takes seconds to give up) quits at once.
TEST(Http, ClosingDoesNotWaitForANameLookupInFlight) {
  // Declared outside the engine's block, so the lookup is still held while the engine is being
  // destroyed. Inside the block and after the engine, it would be released first and the test
  // would prove nothing.
  testnet::HangingLookups hanging;
  sl::net::HttpGet g;
  {
    sl::Engine other;
    other.platform().setReachable(true);
    g = sl::net::Http::of(other).get("https://promo.hang.invalid/config.json");
    // Frames run until the resolver is really blocked; closing earlier would miss the case under
    // test. At 1 ms of sleep each, the limit is at least ten seconds.
    for (int i = 0; i < 10000 && hanging.started() == 0; ++i) {
      other.frame(1.0 / 60);
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(hanging.started(), 1);
  }
  // Closed while the lookup is still blocked: it was not waited for.
  EXPECT_EQ(hanging.finished(), 0);
  EXPECT_TRUE(g.done());
  EXPECT_EQ(g.error(), "cancelled");
}

}  // namespace
