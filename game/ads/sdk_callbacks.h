#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/engine.h"

namespace game {

// Wraps an adapter's handler so that the SDK thread only posts it: it runs
// on the main thread during the next frame's hand-over, where the store and
// the widgets may be touched. The handler must reach its adapter through
// the adapter's instance there, never through a captured pointer.
template <class... A, class F>
std::function<void(A...)> onMainThread(F handler) {
  sl::MainThreadQueue* queue = &sl::Engine::current().platform().mainThread();
  return [queue, handler = std::move(handler)](A... args) {
    queue->post([handler, args...] { handler(args...); });
  };
}

// A reward amount as the SDK wrote it, shortest form ("10", "2.5").
inline std::string amountText(double amount) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, amount);
  return std::string(buf, r.ptr);
}

// One payout per rewarded ad an adapter showed: a reward reported twice for
// the same ad, or with no ad of ours on screen, pays nothing.
class RewardGate {
 public:
  void opened() { open_ = true; }
  bool take() { return std::exchange(open_, false); }

 private:
  bool open_ = false;
};

}  // namespace game
