#include "engine/platform/main_thread_queue.h"


namespace sl {

void MainThreadQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

void MainThreadQueue::beginWork() {
  std::lock_guard lock(mutex_);
  ++inFlight_;
}

void MainThreadQueue::endWork() {
  {
    std::lock_guard lock(mutex_);
    --inFlight_;
  }
  idle_.notify_all();
}

size_t MainThreadQueue::drain(std::chrono::milliseconds waitForWork) {
  std::vector<Task> batch;
  {
    std::unique_lock lock(mutex_);
    if (inFlight_ > 0) idle_.wait_for(lock, waitForWork, [this] { return inFlight_ == 0; });
    batch.swap(tasks_);
  }
  for (Task& t : batch) t();
  return batch.size();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

SdkThread::~SdkThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Jobs that never ran still count as in flight; release them.
  for (size_t i = 0; i < jobs_.size(); ++i) main_.endWork();
}

void SdkThread::post(std::function<void()> job) {
  main_.beginWork();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!started_) {
      started_ = true;
      thread_ = std::thread([this] { run(); });
    }
  }
  wake_.notify_one();
}

void SdkThread::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
    }
    try {
      job();
    } catch (...) {
      // An SDK callback that throws must not take the thread down; there is
      // no logging from here (the log is the main thread's).
    }
    main_.endWork();
  }
}

}  // namespace sl
