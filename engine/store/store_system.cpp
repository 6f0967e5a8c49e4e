#include "engine/store/store_system.h"

#include <string>

#include "engine/core/log.h"
#include "engine/platform/localization.h"

namespace sl {

StoreSystem::StoreSystem(Engine& engine) : engine_(engine) {}

// Closing commits what is left and checkpoints into a fresh backup; a flush
// first would sync the log, the file and the backup twice over.
StoreSystem::~StoreSystem() {
  if (store_.isOpen()) store_.close();
}

bool StoreSystem::open(const std::filesystem::path& path) {
  if (store_.isOpen()) store_.close();
  failing_ = 0;
  told_ = false;
  openFailure_.clear();
  if (path.empty()) {
    store_.openInMemory();
    return true;
  }
  auto r = store_.open(path.string());
  // Scene switches and stored results ask for checkpoints; their syncs and
  // the backup copy stay off the frame.
  store_.setBackgroundCheckpoints(true);
  // Told at the end of the first frame, when the player's language is known.
  if (!r) {
    log::error("The saved game could not be opened (" + r.error + "); playing without saving");
    store_.openInMemory();
    openFailure_ = r.error;
    return false;
  }
  // The store keeps trying and logs when it can write again.
  if (r.cannotWrite) openFailure_ = r.error;
  return true;
}

void StoreSystem::savingFailed(Saver who, std::string_view why) {
  failing_ |= static_cast<int>(who);
  if (told_) return;
  told_ = true;
  log::error(std::string("Progress cannot be saved on this device right now (") + std::string(why) +
             "); trying again later");
  // In the player's language when the tables are there (not in every test).
  const Localization* l = Localization::find(engine_);
  engine_.platform().showToast(l && l->hasKey(kCannotSaveKey) ? l->text(kCannotSaveKey) : kCannotSaveNotice);
}

void StoreSystem::savingWorks(Saver who) {
  if (!(failing_ & static_cast<int>(who))) return;
  failing_ &= ~static_cast<int>(who);
  if (failing_ == 0 && told_) {
    told_ = false;
    log::info("Progress is saved again");
  }
}

// A scene switch is a calm moment, and the end of what a scene changed.
void StoreSystem::onSceneCleared() {
  if (store_.isOpen()) store_.requestCheckpoint();
}

void StoreSystem::onEndFrame() {
  if (!store_.isOpen()) return;
  store_.commitFrame();
  if (!openFailure_.empty()) {
    savingFailed(Saver::Store, openFailure_);
    openFailure_.clear();
  }
  // In memory after a failed open: nothing will be saved, and it was said.
  if (store_.isInMemory()) return;
  if (store_.saving()) {
    savingWorks(Saver::Store);
  } else {
    savingFailed(Saver::Store, "the saved game cannot be written");
  }
}

PrefStore& prefs() {
  StoreSystem& s = Engine::current().install<StoreSystem>();
  if (!s.store().isOpen()) s.store().openInMemory();
  return s.store();
}

}  // namespace sl
