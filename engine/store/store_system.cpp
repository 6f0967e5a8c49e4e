#include "engine/store/store_system.h"

#include "engine/core/log.h"

namespace sl {

StoreSystem::StoreSystem(Engine& engine) : engine_(engine) {}

StoreSystem::~StoreSystem() {
  if (store_.isOpen()) store_.flush();
}

bool StoreSystem::open(const std::filesystem::path& path) {
  if (store_.isOpen()) store_.close();
  if (path.empty()) {
    store_.openInMemory();
    return true;
  }
  auto r = store_.open(path.string());
  // Scene switches and stored results ask for checkpoints; their syncs and
  // the backup copy stay off the frame.
  store_.setBackgroundCheckpoints(true);
  if (!r) {
    log::error("The saved game could not be opened (" + r.error + "); playing without saving");
    store_.openInMemory();
    engine_.platform().showToast(kCannotSaveNotice);
    return false;
  }
  // Said once; the store keeps trying and logs when it can write again.
  if (r.cannotWrite) engine_.platform().showToast(kCannotSaveNotice);
  return true;
}

// A scene switch is a calm moment, and the end of what a scene changed.
void StoreSystem::onSceneCleared() {
  if (store_.isOpen()) store_.requestCheckpoint();
}

void StoreSystem::onEndFrame() {
  if (store_.isOpen()) store_.commitFrame();
}

PrefStore& prefs() {
  StoreSystem& s = Engine::current().install<StoreSystem>();
  if (!s.store().isOpen()) s.store().openInMemory();
  return s.store();
}

}  // namespace sl
