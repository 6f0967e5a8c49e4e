#include "game/ghost/ghost_saver.h"

#include "engine/store/store_system.h"

namespace game {

namespace {
// Frames between attempts at a set that could not be written.
constexpr int kRetryFrames = 600;
}  // namespace

GhostSaver::~GhostSaver() {
  // What the disk refused is not tried again here: its Done may speak to
  // what is already gone. The stored run stays.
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
  // A newer run of the same ghost is what should be stored now.
  std::erase_if(retry_, [&](const Job& j) { return j.manifest == manifest; });
  newest_[manifest] = ++saves_;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{std::move(manifest), std::move(files), std::move(done), false, saves_});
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
    if (job.saved) job.files.clear();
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
  if (!retry_.empty() && --framesToRetry_ <= 0) tryAgain();
  if (engine_.headless()) {
    finish();
  } else {
    tell();
  }
}

void GhostSaver::onSceneCleared() {
  finish();
  if (!retry_.empty()) {
    tryAgain();
    finish();
  }
}

void GhostSaver::tryAgain() {
  {
    std::lock_guard lock(mutex_);
    for (Job& j : retry_) queue_.push_back(std::move(j));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  retry_.clear();
  wake_.notify_one();
}

void GhostSaver::tell() {
  std::vector<Job> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  if (done.empty()) return;
  sl::StoreSystem* notice = engine_.system<sl::StoreSystem>();
  bool saved = false;
  for (Job& j : done) {
    if (j.saved) {
      saved = true;
      if (j.done) j.done(true);
      continue;
    }
    if (j.done) j.done(false);
    if (notice) notice->savingFailed(sl::StoreSystem::Saver::Files, "ghost set " + j.manifest.string());
    // A newer run of the same ghost, saved meanwhile, replaces it.
    if (newest_[j.manifest] != j.seq) continue;
    retry_.push_back(std::move(j));
    framesToRetry_ = kRetryFrames;
  }
  if (saved && retry_.empty() && notice) notice->savingWorks(sl::StoreSystem::Saver::Files);
}

}  // namespace game
