#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "game/ghost/ghost_set.h"

namespace game {

// Writes ghost sets on a worker thread, so the frame in which a run ends
// never waits for the disk's syncs. Sets are written one at a time, in the
// order they were queued, each still replaced as a whole (writeGhostSet).
//
// What depends on a write having happened (the stored score) is told on
// the main thread: in a window at the end of the first frame after the
// write; headless at the end of the frame that queued it (waiting for it
// there, so a headless run stays the same frame for frame and everything
// it leaves in the store is there when the frame ends); and always at the
// points that need the files: a scene switch, a ghost recorder loading its
// run, the engine's end.
//
// A set that cannot be written (a full disk) keeps the stored one, tells
// the player once that progress cannot be saved, and is tried again every
// few seconds and at scene switches until it is written or a newer run of
// the same ghost replaces it. Its Done is told false at the failure, and
// true once a later try writes it.
class GhostSaver : public sl::EngineSystem {
 public:
  using Done = std::function<void(bool saved)>;

  explicit GhostSaver(sl::Engine& engine) : engine_(engine) {}
  ~GhostSaver() override;

  // The engine's saver, installed on first use.
  static GhostSaver& of(sl::Engine& engine) { return engine.install<GhostSaver>(); }
  // Waits for the saver of the engine if it has one (a reader about to read).
  static void finishAll(sl::Engine& engine);

  void save(std::filesystem::path manifest, std::vector<GhostSetFile> files, Done done);
  // Blocks until every queued set is written, then tells their Done.
  void finish();
  // Nothing queued or being written.
  bool idle();

  void onEndFrame() override;
  void onSceneCleared() override;
  // Sets waiting to be tried again.
  size_t retrying() const { return retry_.size(); }

 private:
  struct Job {
    std::filesystem::path manifest;
    std::vector<GhostSetFile> files;
    Done done;
    bool saved = false;
    uint64_t seq = 0;  // the order of the save() calls
  };
  void run();
  void tell();
  void tryAgain();

  sl::Engine& engine_;
  std::mutex mutex_;
  std::condition_variable wake_, written_;
  std::deque<Job> queue_;
  std::vector<Job> finished_;
  // Main thread only: sets to try again, and the newest save() of each set.
  std::vector<Job> retry_;
  std::map<std::filesystem::path, uint64_t> newest_;
  uint64_t saves_ = 0;
  int framesToRetry_ = 0;
  bool writing_ = false;
  bool stop_ = false;
  std::thread thread_;  // started with the first set
};

}  // namespace game
