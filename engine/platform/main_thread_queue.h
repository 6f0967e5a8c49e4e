#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sl {

// Hands work from SDK threads to the main thread. Other threads post; the
// engine drains once per frame, before the components run, so a callback
// only ever touches the store and the widgets from the main thread.
//
// Work an SDK thread has taken on but not yet posted is counted: drain waits
// a moment for it, so a callback triggered in one frame lands in the next
// one on every run, and fixed-clock runs stay deterministic.
class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  void post(Task task);  // any thread

  // Brackets work on another thread whose result will be posted.
  void beginWork();
  void endWork();

  // Main thread only. Runs every task posted so far, in order; tasks posted
  // while draining wait for the next drain. Returns how many ran.
  size_t drain(std::chrono::milliseconds waitForWork = std::chrono::milliseconds(200));

  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<Task> tasks_;
  int inFlight_ = 0;
};

// A thread of its own that runs posted jobs in order, the way an SDK
// delivers its callbacks. Each job is counted as work in flight on the main
// queue until it has run.
class SdkThread {
 public:
  explicit SdkThread(MainThreadQueue& main) : main_(main) {}
  ~SdkThread();
  SdkThread(const SdkThread&) = delete;
  SdkThread& operator=(const SdkThread&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  MainThreadQueue& main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::function<void()>> jobs_;
  bool stop_ = false;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace sl
