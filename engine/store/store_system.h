#pragma once

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/store/pref_store.h"

namespace sl {

// Puts the persistent store into the frame: the writes of each frame are
// committed at its end, and everything is flushed when the engine goes.
class StoreSystem : public EngineSystem {
 public:
  explicit StoreSystem(Engine& engine);
  ~StoreSystem() override;

  // Opens the store file, or a store in memory when path is empty.
  bool open(const std::filesystem::path& path);
  PrefStore& store() { return store_; }
  void onEndFrame() override;
  void onSceneCleared() override;

  static constexpr const char* kCannotSaveNotice = "Progress cannot be saved on this device right now";

 private:
  Engine& engine_;
  PrefStore store_;
};

// The running engine's store (an in-memory one is made if none was opened).
PrefStore& prefs();

}  // namespace sl
