#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/game_host.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

// Attempts at level 1 in the real GamePlay scene, one after another on the
// same data folder, as a player starting the level again (past its
// instruction panel).
class LevelOneAttempts : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-attempts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sl::log::setQuiet(true);
  }
  void TearDown() override {
    host_.reset();
    sl::log::setQuiet(false);
    std::filesystem::remove_all(dir_);
  }

  // Leaves the attempt before, if any, and builds a new one; `save` writes
  // to the store before the level is built.
  void startAttempt(const std::function<void()>& save = {}) {
    host_.reset();
    app::GameHost::Options o;
    o.dataDir = dir_;
    o.startScene = "GamePlay";
    o.logToFile = false;
    host_ = std::make_unique<app::GameHost>(o);
    sl::prefs().setInt(game::keys::Level, 1);
    sl::prefs().setInt(game::keys::UnlockedLevel, 1);
    sl::prefs().setInt(game::keys::GameTutorial, 1);
    if (save) save();
    host_->stepFrames(1);
  }
  void frames(int n) { host_->stepFrames(n); }
  template <class Pred>
  bool until(Pred pred, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !pred(); ++i) frames(1);
    return pred();
  }
  bool handedOver() {
    game::GameManager* gm = game::GameManager::instance.get();
    return gm && gm->AllControls && gm->AllControls->activeInHierarchy();
  }

  std::filesystem::path dir_;
  std::unique_ptr<app::GameHost> host_;
};
