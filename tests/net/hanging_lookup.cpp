/*
 * Replaces getaddrinfo for the test program so that chosen host names block on demand. Creating a
 * HangingLookups arms the shared state and zeroes its counters; destroying it disarms the state
 * and wakes the blocked threads. One mutex guards the flag, the deadline and both counters.
 */
#include "net/hanging_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace testnet {
namespace {

struct State {
  std::mutex m;
  std::condition_variable cv;
  bool active = false;
  std::chrono::steady_clock::time_point until;
  int started = 0;
  int finished = 0;
};

State& state() {
  static State* s = new State;  // outlives threads a test leaves behind
  return *s;
}

// Compares the last 13 characters, so "promo.hang.invalid" matches from offset 5. A null node
// counts as length 0 and does not match.
bool hangs(const char* node) {
  static const char kSuffix[] = ".hang.invalid";
  const size_t n = node ? std::strlen(node) : 0, k = sizeof(kSuffix) - 1;
  return n >= k && std::strcmp(node + n - k, kSuffix) == 0;
}

}  // namespace

HangingLookups::HangingLookups(std::chrono::seconds bound) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.active = true;
  s.until = std::chrono::steady_clock::now() + bound;
  s.started = s.finished = 0;
}

HangingLookups::~HangingLookups() {
  State& s = state();
  {
    std::lock_guard lock(s.m);
    s.active = false;
  }
  s.cv.notify_all();
}

int HangingLookups::started() const {
  std::lock_guard lock(state().m);
  return state().started;
}

int HangingLookups::finished() const {
  std::lock_guard lock(state().m);
  return state().finished;
}

}  // namespace testnet

// Exported from the test binary (see CMakeLists.txt), so it stands in front
// of libc's for libcurl's resolver thread too.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  // RTLD_NEXT finds the definition after this one; an ordinary lookup could return this function
  // and recurse.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (testnet::hangs(node)) {
    testnet::State& s = testnet::state();
    std::unique_lock lock(s.m);
    if (s.active) {
      ++s.started;
      s.cv.wait_until(lock, s.until, [&] { return !s.active; });
      ++s.finished;
    }
    // Matching names fail even when nothing is armed, so they never reach the real resolver.
    return EAI_NONAME;
  }
  return real(node, service, hints, res);
}
