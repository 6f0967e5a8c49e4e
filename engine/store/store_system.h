#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/store/pref_store.h"

namespace sl {

// Puts the persistent store into the frame: the writes of each frame are
// committed at its end, and everything is flushed when the engine goes.
//
// It also speaks for everything that saves progress (the store, the game's
// own files): when saving fails (a full disk, a read-only folder) the player
// is told once, with a log line and a toast, until saving works again.
class StoreSystem : public EngineSystem {
 public:
  explicit StoreSystem(Engine& engine);
  ~StoreSystem() override;

  // Opens the store file, or a store in memory when path is empty.
  bool open(const std::filesystem::path& path);
  PrefStore& store() { return store_; }
  void onEndFrame() override;
  void onSceneCleared() override;

  // What saves progress, for the notice.
  enum class Saver { Store = 1, Files = 2 };
  // A saver could not save (why: for the log); tells the player unless
  // already told since saving last worked.
  void savingFailed(Saver who, std::string_view why);
  // A saver saved again; once every saver does, a new failure is told anew.
  void savingWorks(Saver who);
  bool savingFails() const { return failing_ != 0; }

  static constexpr const char* kCannotSaveNotice = "Progress cannot be saved on this device right now";
  static constexpr const char* kCannotSaveKey = "notice.cannotSave";

 private:
  Engine& engine_;
  PrefStore store_;
  int failing_ = 0;  // Saver bits
  bool told_ = false;
  std::string openFailure_;  // why the store opened without saving, to tell
};

// The running engine's store (an in-memory one is made if none was opened).
PrefStore& prefs();

}  // namespace sl
