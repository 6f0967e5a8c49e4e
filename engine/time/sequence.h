#pragma once

#include <any>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace sl {

class Clock;
class Component;
class SequenceScheduler;
struct SeqRunner;

namespace detail {
// Sequences start again and again (blinking hints, repeating loaders); their
// frames and bookkeeping come from per-thread free lists so a steady frame
// does not touch the heap.
void* seqAllocate(std::size_t bytes);
void seqFree(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// What a running sequence shares with whoever holds its handle.
struct SeqState {
  bool done = false;
  bool failed = false;
  std::any value;  // the last value it produced (co_yield)
  SeqRunner* runner = nullptr;
};

// A timed sequence: a C++20 coroutine that waits with co_await on
// nextFrame(), waitSeconds(), waitRealSeconds(), until(), another Seq (run in
// place as a child, resumes with the child's last value) or a SeqHandle.
// `co_yield v` records v as the sequence's value and waits one frame.
class Seq {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    SeqRunner* runner = nullptr;
    std::coroutine_handle<> continuation;
    std::any value;

    static void* operator new(std::size_t n) { return detail::seqAllocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { detail::seqFree(p, n); }

    Seq get_return_object() { return Seq(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    struct YieldAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    template <class T>
    YieldAwaiter yield_value(T&& v) {
      value = std::forward<T>(v);
      return {};
    }
  };

  struct ChildAwaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      return suspendInto(parent, parent.promise().runner);
    }
    std::any await_resume() { return child ? child.promise().value : std::any{}; }
    std::coroutine_handle<> suspendInto(std::coroutine_handle<> parent, SeqRunner* runner) noexcept;
  };

  Seq() = default;
  explicit Seq(Handle h) : handle_(h) {}
  Seq(Seq&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Seq& operator=(Seq&& o) noexcept;
  Seq(const Seq&) = delete;
  Seq& operator=(const Seq&) = delete;
  ~Seq();

  ChildAwaiter operator co_await() && { return ChildAwaiter{handle_}; }
  ChildAwaiter operator co_await() & { return ChildAwaiter{handle_}; }

  Handle handle() const { return handle_; }
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// Keeps track of a started sequence; holding it does not keep it alive.
class SeqHandle {
 public:
  SeqHandle() = default;
  explicit SeqHandle(std::shared_ptr<SeqState> s) : state_(std::move(s)) {}
  bool valid() const { return state_ != nullptr; }
  bool done() const { return !state_ || state_->done; }
  bool failed() const { return state_ && state_->failed; }
  bool running() const { return state_ && !state_->done; }
  const std::any& value() const;
  template <class T>
  T valueOr(T fallback) const {
    if (auto* p = std::any_cast<T>(&value())) return *p;
    return fallback;
  }
  void stop();
  const std::shared_ptr<SeqState>& state() const { return state_; }

 private:
  std::shared_ptr<SeqState> state_;
};

enum class WaitKind { None, NextFrame, GameTime, RealTime, Predicate, Handle };

struct SeqRunner {
  SequenceScheduler* scheduler = nullptr;
  Ref<Component> owner;
  Component* ownerRaw = nullptr;
  bool owned = false;
  Seq::Handle root;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  uint64_t waitFrame = 0;
  double until = 0.0;
  std::function<bool()> predicate;
  std::shared_ptr<SeqState> awaited;
  std::shared_ptr<SeqState> state;
  bool running = false;
  bool cancelled = false;
  bool failed = false;
  bool finished = false;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double amount = 0.0;
  std::function<bool()> predicate;
  std::shared_ptr<SeqState> awaited;
  bool await_ready() const noexcept;
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) noexcept {
    suspendInto(h, h.promise().runner);
  }
  void await_resume() const noexcept {}
  void suspendInto(std::coroutine_handle<> h, SeqRunner* runner) noexcept;
};
}  // namespace detail

detail::WaitAwaiter nextFrame();
detail::WaitAwaiter waitSeconds(double seconds);
detail::WaitAwaiter waitRealSeconds(double seconds);
detail::WaitAwaiter until(std::function<bool()> predicate);
detail::WaitAwaiter waitFor(const SeqHandle& other);
inline detail::WaitAwaiter operator co_await(const SeqHandle& other) { return waitFor(other); }

// Runs every sequence; resumed once a frame, after the updates.
class SequenceScheduler {
 public:
  explicit SequenceScheduler(const Clock& clock) : clock_(clock) {}
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // owner may be null for sequences that belong to no component.
  SeqHandle start(Component* owner, Seq seq);
  void stop(SeqRunner* runner);
  void stopOwnedBy(Component* owner);
  void stopAll();
  void tick();
  size_t runningCount() const;
  const Clock& clock() const { return clock_; }

 private:
  void resume(SeqRunner* r);
  void finish(SeqRunner* r);
  bool ready(const SeqRunner& r) const;
  void compact();

  const Clock& clock_;
  std::vector<std::unique_ptr<SeqRunner>> runners_;
  std::vector<std::unique_ptr<SeqRunner>> spare_;  // finished, kept for the next start
  bool ticking_ = false;
  size_t finishedPending_ = 0;
};

}  // namespace sl
