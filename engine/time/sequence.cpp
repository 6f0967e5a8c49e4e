/*
 * Runs coroutines as timed sequences. The scheduler gives each started root coroutine a runner,
 * which records the innermost suspended coroutine (leaf) and what it waits for. Awaiters fill in
 * the runner as they suspend, and tick() resumes the leaf once its wait is over. A child shares
 * its parent's runner and hands control back when it ends. Handles see the outcome through a
 * SeqState shared with the runner, and coroutine frames and these states come from per-thread
 * lists of freed blocks.
 */
#include "engine/time/sequence.h"

#include <algorithm>
#include <exception>
#include <sanitizer/asan_interface.h>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/time/clock.h"

namespace sl {

namespace detail {
namespace {

// Blocks in steps of 64 bytes up to 4 KiB, at most kKeep of each size kept.
constexpr std::size_t kStep = 64, kClasses = 64, kKeep = 32;

struct FreeBlock {
  FreeBlock* next;
};

struct BlockPool {
  FreeBlock* head[kClasses] = {};
  unsigned count[kClasses] = {};
  ~BlockPool();
};

// Set once this thread's pool is gone: frees that come later (static
// destructors) go straight back to the heap.
thread_local bool t_poolGone = false;
thread_local BlockPool t_pool;

BlockPool::~BlockPool() {
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (FreeBlock* b = head[c]) {
      ASAN_UNPOISON_MEMORY_REGION(b, (c + 1) * kStep);
      head[c] = b->next;
      ::operator delete(b);
    }
  }
  t_poolGone = true;
}

// 1 to 64 bytes give class 0, 65 gives class 1, 4096 gives 63, and 4097 gives 64, which is past
// the last class and goes to the heap. Zero is handled apart because 0 - 1 would wrap round.
std::size_t sizeClass(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kStep; }

}  // namespace

void* seqAllocate(std::size_t bytes) {
  const std::size_t c = sizeClass(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  // Always the whole class: another thread may keep the block when freed.
  if (FreeBlock* b = t_poolGone ? nullptr : t_pool.head[c]) {
    ASAN_UNPOISON_MEMORY_REGION(b, (c + 1) * kStep);
    t_pool.head[c] = b->next;
    --t_pool.count[c];
    return b;
  }
  return ::operator new((c + 1) * kStep);
}

// bytes must be the size given to seqAllocate(), because the class is worked out from it again.
// The block joins the list of the freeing thread, whichever thread allocated it.
void seqFree(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  const std::size_t c = sizeClass(bytes);
  if (c >= kClasses || t_poolGone || t_pool.count[c] >= kKeep) {
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = t_pool.head[c];
  t_pool.head[c] = b;
  ++t_pool.count[c];
  // A kept block stays off limits to the address sanitizer until reused.
  ASAN_POISON_MEMORY_REGION(b, (c + 1) * kStep);
}

namespace {
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(seqAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { seqFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const { return true; }
};
}  // namespace

}  // namespace detail

// A finished child makes its parent the leaf and resumes it directly, within the same resume().
// After a failure, or at the end of the root, control returns to SequenceScheduler::resume(),
// which then finishes the runner.
std::coroutine_handle<> Seq::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation && p.runner && !p.runner->failed) {
    p.runner->leaf = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

// Called while the exception is being handled, so a bare throw recovers its type. A child's
// exception is not passed to its parent: the failed flag ends the whole sequence.
void Seq::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  log::error("Sequence ended by an exception: " + what);
  if (runner) runner->failed = true;
}

// Only the root's values reach the handle; a child's stay in its promise, where
// ChildAwaiter::await_resume() picks up the last one.
void Seq::promise_type::YieldAwaiter::await_suspend(Handle h) noexcept {
  SeqRunner* r = h.promise().runner;
  if (!r) return;
  if (h == r->root) r->state->value = h.promise().value;
  r->wait = WaitKind::NextFrame;
  r->waitFrame = r->scheduler->clock().frameCount();
  r->leaf = h;
}

std::coroutine_handle<> Seq::ChildAwaiter::suspendInto(std::coroutine_handle<> parent,
                                                        SeqRunner* runner) noexcept {
  auto& p = child.promise();
  p.runner = runner;
  p.continuation = parent;
  if (runner) runner->leaf = child;
  return child;
}

Seq& Seq::operator=(Seq&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Seq::~Seq() {
  if (handle_) handle_.destroy();
}

const std::any& SeqHandle::value() const {
  static const std::any empty;
  return state_ ? state_->value : empty;
}

void SeqHandle::stop() {
  if (state_ && !state_->done && state_->runner) {
    state_->runner->scheduler->stop(state_->runner);
  }
}

namespace detail {

// Only a wait on a handle can pass without suspending, when the handle is empty or its sequence is
// done. waitSeconds(0) still suspends until a later frame.
bool WaitAwaiter::await_ready() const noexcept {
  return kind == WaitKind::Handle && (!awaited || awaited->done);
}

void WaitAwaiter::suspendInto(std::coroutine_handle<> h, SeqRunner* r) noexcept {
  if (!r) return;
  const Clock& clock = r->scheduler->clock();
  r->wait = kind;
  r->waitFrame = clock.frameCount();
  r->leaf = h;
  switch (kind) {
    case WaitKind::GameTime: r->until = clock.time() + amount; break;
    case WaitKind::RealTime: r->until = clock.realTime() + amount; break;
    case WaitKind::Predicate: r->predicate = std::move(predicate); break;
    case WaitKind::Handle: r->awaited = std::move(awaited); break;
    default: break;
  }
}

}  // namespace detail

detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0, {}, {}}; }
detail::WaitAwaiter waitSeconds(double s) { return {WaitKind::GameTime, s, {}, {}}; }
detail::WaitAwaiter waitRealSeconds(double s) { return {WaitKind::RealTime, s, {}, {}}; }
detail::WaitAwaiter until(std::function<bool()> p) {
  return {WaitKind::Predicate, 0.0, std::move(p), {}};
}
detail::WaitAwaiter waitFor(const SeqHandle& other) {
  return {WaitKind::Handle, 0.0, {}, other.state()};
}

SequenceScheduler::~SequenceScheduler() { stopAll(); }

// Takes over the coroutine and runs it at once up to its first wait, so the returned handle may
// already be done. An inactive owner gives a handle that is done and failed, and the body of seq
// does not run.
SeqHandle SequenceScheduler::start(Component* owner, Seq seq) {
  auto state = std::allocate_shared<SeqState>(detail::PoolAllocator<SeqState>{});
  if (!seq.handle()) {
    state->done = true;
    return SeqHandle(state);
  }
  if (owner && !owner->object().activeInHierarchy()) {
    log::warning("Sequence not started: object \"" + owner->object().name() + "\" is inactive");
    state->done = true;
    state->failed = true;
    return SeqHandle(state);
  }
  std::unique_ptr<SeqRunner> runner;
  if (!spare_.empty()) {
    runner = std::move(spare_.back());
    spare_.pop_back();
    *runner = SeqRunner{};
  } else {
    runner = std::make_unique<SeqRunner>();
  }
  SeqRunner* r = runner.get();
  r->scheduler = this;
  r->state = state;
  state->runner = r;
  if (owner) {
    r->owned = true;
    r->owner = owner;
    r->ownerRaw = owner;
    ++owner->sequenceCount_;
  }
  r->root = seq.release();
  r->root.promise().runner = r;
  r->leaf = r->root;
  // Listed before it runs, because a sequence that ends at once is finished inside resume(), and
  // compact() looks for it in runners_.
  runners_.push_back(std::move(runner));
  resume(r);
  return SeqHandle(state);
}

// While running is set, stop() only marks the runner cancelled, as a coroutine's frame must not be
// destroyed while it executes. The check after the resume then ends it.
void SequenceScheduler::resume(SeqRunner* r) {
  r->running = true;
  r->wait = WaitKind::None;
  r->leaf.resume();
  r->running = false;
  if (r->cancelled || r->failed || r->root.done()) finish(r);
}

void SequenceScheduler::finish(SeqRunner* r) {
  if (r->finished) return;
  r->finished = true;
  r->state->done = true;
  r->state->failed = r->failed;
  r->state->runner = nullptr;
  if (r->owned && r->ownerRaw) --r->ownerRaw->sequenceCount_;
  r->ownerRaw = nullptr;
  r->predicate = nullptr;
  r->awaited.reset();
  // Destroying the root destroys the children it is awaiting with it.
  if (r->root) r->root.destroy();
  r->root = nullptr;
  r->leaf = nullptr;
  ++finishedPending_;
  // tick() walks runners_ by index, so entries may not be moved until it is over.
  if (!ticking_) compact();
}

void SequenceScheduler::compact() {
  if (finishedPending_ == 0) return;
  // Finished runners keep their flag while spare, so a pointer still held
  // to one (stopOwnedBy's list) sees it finished.
  std::size_t kept = 0;
  for (auto& p : runners_) {
    if (p->finished && !p->running) {
      p->owner = {};
      p->state.reset();
      if (spare_.size() < 64) spare_.push_back(std::move(p));
    } else {
      if (&runners_[kept] != &p) runners_[kept] = std::move(p);
      ++kept;
    }
  }
  runners_.resize(kept);
  finishedPending_ = 0;
  for (auto& p : runners_) finishedPending_ += p->finished ? 1 : 0;
}

void SequenceScheduler::stop(SeqRunner* r) {
  if (!r || r->finished) return;
  if (r->running) {
    r->cancelled = true;  // ends when it next suspends
    return;
  }
  finish(r);
}

void SequenceScheduler::stopOwnedBy(Component* owner) {
  if (!owner || owner->sequenceCount_ == 0) return;
  // Index loop: finishing may erase when not ticking.
  std::vector<SeqRunner*> owned;
  for (auto& r : runners_) {
    if (!r->finished && r->ownerRaw == owner) owned.push_back(r.get());
  }
  for (SeqRunner* r : owned) stop(r);
}

void SequenceScheduler::stopAll() {
  std::vector<SeqRunner*> all;
  for (auto& r : runners_) all.push_back(r.get());
  for (SeqRunner* r : all) stop(r);
}

// A wait made in frame 7 cannot end before frame 8, even for zero seconds or a predicate that is
// already true. The margin keeps a time summed from many frames from missing its target by
// rounding and costing another frame.
bool SequenceScheduler::ready(const SeqRunner& r) const {
  if (clock_.frameCount() <= r.waitFrame) return false;
  constexpr double eps = 1e-9;
  switch (r.wait) {
    case WaitKind::None: return false;
    case WaitKind::NextFrame: return true;
    case WaitKind::GameTime: return clock_.time() + eps >= r.until;
    case WaitKind::RealTime: return clock_.realTime() + eps >= r.until;
    case WaitKind::Predicate: return !r.predicate || r.predicate();
    case WaitKind::Handle: return !r.awaited || r.awaited->done;
  }
  return false;
}

void SequenceScheduler::tick() {
  ticking_ = true;
  // Sequences started during the pass have already run once in start() and are not visited until
  // the next tick. The raw pointer below stays good when runners_ grows, since only the
  // unique_ptrs move.
  const size_t n = runners_.size();
  for (size_t i = 0; i < n; ++i) {
    SeqRunner* r = runners_[i].get();
    if (r->finished) continue;
    bool go = false;
    try {
      go = ready(*r);
    } catch (const std::exception& e) {
      log::error(std::string("Sequence wait condition threw: ") + e.what());
      r->failed = true;
      finish(r);
      continue;
    }
    // An awaited sequence that ends earlier in the list lets its waiter go on in this same tick; a
    // later one, only in the next.
    if (go) resume(r);
  }
  ticking_ = false;
  compact();
}

size_t SequenceScheduler::runningCount() const {
  return static_cast<size_t>(
      std::count_if(runners_.begin(), runners_.end(), [](const auto& r) { return !r->finished; }));
}

}  // namespace sl
