#include "app/game_host.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "game/game.h"
#include "game/ghost/ghost_set.h"
#include "game/promo/promo_settings.h"

namespace app {

GameHost::GameHost(Options options) : options_(std::move(options)) {
  std::filesystem::path dir = options_.dataDir.empty() ? sl::Platform::defaultDataDir() : options_.dataDir;
  sl::Engine::Options eo;
  eo.headless = options_.headless;
  eo.dataDir = dir.string();
  engine_ = std::make_unique<sl::Engine>(eo);
  const std::filesystem::path& folder = engine_->platform().dataDir();
  // Before anything in the folder is touched: the log, the store, ghosts.
  std::string why;
  const auto lock = folder.empty() ? sl::DataDirLock::Result::Unavailable : lock_.acquire(folder, why);
  if (lock == sl::DataDirLock::Result::HeldByAnother) {
    folderInUse_ = folder.string();
    sl::log::error("Stuntline is already running with the data folder " + folderInUse_);
    engine_->install<sl::StoreSystem>().open({});
  } else {
    if (lock == sl::DataDirLock::Result::Unavailable && !folder.empty()) {
      sl::log::warning("The data folder cannot be locked (" + why + ")");
    }
    if (options_.logToFile && !folder.empty()) sl::log::setFile((folder / "stuntline.log").string());
    auto& store = engine_->install<sl::StoreSystem>();
    store.open(folder.empty() ? std::filesystem::path() : folder / "prefs.sqlite");
    if (!folder.empty()) game::tidyGhostFolder(folder);
  }
  sl::PhysicsWorld::install(*engine_);
  sl::UiSystem::install(*engine_);
  sl::Tweens::install(*engine_);
  game::registerGame(*engine_);
  game::promo::beginRun(options_.promoUrl);
}

GameHost::~GameHost() {
  engine_.reset();
  if (options_.logToFile && folderInUse_.empty()) sl::log::setFile("");
}

bool GameHost::ensureStarted() {
  if (started_) return true;
  if (startFailed_) return false;
  const std::string scene = options_.startScene.empty() ? game::kStartScene : options_.startScene;
  if (!engine_->scenes().switchNow(scene)) {
    startFailed_ = true;
    return false;
  }
  started_ = true;
  return true;
}

void GameHost::step() { step(options_.fixedFrameDt); }

void GameHost::step(double realDelta) {
  ensureStarted();
  engine_->frame(realDelta);
  if (present_) present_();
}

void GameHost::stepFrames(int frames) {
  for (int i = 0; i < frames; ++i) step();
}

void GameHost::stepSeconds(double seconds) {
  const double dt = options_.fixedFrameDt;
  const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-9));
  stepFrames(frames);
}

}  // namespace app
