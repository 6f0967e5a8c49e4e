/*
 * Boots the engine over one data folder and drives it frame by frame. The constructor takes the
 * folder's lock before it opens the log and the store there, then applies the platform settings,
 * installs the engine systems and registers the game; if another process holds the lock, the store
 * is opened in memory instead. The start scene is built on demand by ensureStarted, and all
 * stepping goes through step(double), which runs one engine frame and then the present hook. The
 * signal handler shares one flag with the loops, which test it between frames.
 */
#include "app/game_host.h"

#include <algorithm>
#include <cmath>
#include <csignal>

#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/remote_config_download.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/phone_overlay.h"
#include "engine/ui/ui_system.h"
#include "game/game.h"
#include "game/ghost/ghost_archive.h"
#include "game/ghost/ghost_set.h"
#include "game/promo/promo_settings.h"

namespace app {
namespace {

// The handler only stores a number here, in the type the language lets a signal handler write; the
// loops do the rest.
volatile std::sig_atomic_t g_stopSignal = 0;
void onStopSignal(int sig) { g_stopSignal = sig; }

}  // namespace

void catchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int stopSignal() { return g_stopSignal; }

GameHost::GameHost(Options options) : options_(std::move(options)) {
  // The promo downloads start in the first frame; opening libcurl and its
  // thirty libraries then held up the first level start by 5 to 10 ms.
  httpPreload_ = std::jthread([] { sl::net::Http::preload(); });
  std::filesystem::path dir = options_.dataDir.empty() ? sl::Platform::defaultDataDir() : options_.dataDir;
  sl::Engine::Options eo;
  eo.headless = options_.headless;
  eo.renderMeshes = options_.renderMeshes;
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
    if (!folder.empty()) {
      game::tidyGhostFolder(folder);
      game::tidyGhostFolder(game::rivalFolder(folder));
    }
  }
  applyPlatformSettings();
  sl::PhysicsWorld::install(*engine_);
  sl::UiSystem::install(*engine_);
  sl::Tweens::install(*engine_);
  sl::PhoneOverlay::install(*engine_);
  game::registerGame(*engine_);
  game::promo::beginRun(options_.promoUrl);
}

void GameHost::applyPlatformSettings() {
  sl::Platform& p = engine_->platform();
  sl::PlatformSettings s =
      p.dataDir().empty() ? sl::PlatformSettings{} : sl::PlatformSettings::load(p.dataDir() / "platform.json");
  s.merge(options_.platform);
  s.apply(p);
  sl::RemoteConfigDownload::start(*engine_, s.remoteConfigUrl);
  sl::configureGameService(p);
}

// The engine goes first, while the log file is still set and lock_, a member, is still held. A
// host that was refused the folder set no log file, so it leaves the log alone.
GameHost::~GameHost() {
  engine_.reset();
  if (options_.logToFile && folderInUse_.empty()) sl::log::setFile("");
}

// A failure is remembered, since step calls this for each frame and would otherwise try the scene
// again every time.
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
  if (stopSignal()) return;  // the loops around end at their next check
  ensureStarted();
  engine_->frame(realDelta);
  if (present_) present_();
}

void GameHost::stepFrames(int frames) {
  for (int i = 0; i < frames && !stopSignal(); ++i) step();
}

// Rounds up to whole frames: at 1/60, 0.5 s gives 30 and 0.51 s gives 31. The small amount taken
// off before ceil keeps a quotient like 30.0000000001 from costing an extra frame.
void GameHost::stepSeconds(double seconds) {
  const double dt = options_.fixedFrameDt;
  // Bounded, so a huge wait cannot overflow the count.
  const double n = std::ceil(std::clamp(seconds, 0.0, 1e9) / dt - 1e-9);
  for (long long i = 0; i < static_cast<long long>(std::min(n, 1e12)) && !stopSignal(); ++i) step();
}

}  // namespace app
