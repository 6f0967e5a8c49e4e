#include "game/ghost/ghost_saver.h"

namespace game {

GhostSaver::~GhostSaver() {
  finish();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void GhostSaver::finishAll(sl::Engine& engine) {
  if (GhostSaver* s = engine.system<GhostSaver>()) s->finish();
}

void GhostSaver::save(std::filesystem::path manifest, std::vector<GhostSetFile> files, Done done) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{std::move(manifest), std::move(files), std::move(done)});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void GhostSaver::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    job.saved = writeGhostSet(job.manifest, job.files);
    job.files.clear();
    lock.lock();
    writing_ = false;
    finished_.push_back(std::move(job));
    written_.notify_all();
  }
}

bool GhostSaver::idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && !writing_;
}

void GhostSaver::finish() {
  {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return queue_.empty() && !writing_; });
  }
  tell();
}

void GhostSaver::onEndFrame() {
  if (engine_.headless()) {
    finish();
  } else {
    tell();
  }
}

void GhostSaver::tell() {
  std::vector<Job> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (Job& j : done) {
    if (j.done) j.done(j.saved);
  }
}

}  // namespace game
