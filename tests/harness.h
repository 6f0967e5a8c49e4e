#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_host.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "test_platform.h"

// Boots the real game headless with a fixed 1/60 s clock and a fresh data
// folder per test; tests build scenes, step frames and read what is shown.
class GameHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dataDir_ = tmpl;
    sl::log::setQuiet(true);
  }

  void TearDown() override {
    host_.reset();
    sl::log::setQuiet(false);
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  // Boots the game; the scene is built at once (empty: the start scene).
  app::GameHost& boot(const std::string& scene = "") {
    app::GameHost::Options o;
    o.headless = true;
    o.dataDir = dataDir_;
    o.startScene = scene;
    o.logToFile = false;
    noAdFill(o);
    host_.reset();  // lets go of the data folder first
    host_ = std::make_unique<app::GameHost>(o);
    EXPECT_TRUE(host_->ensureStarted());
    return *host_;
  }
  // The engine before the first scene, for setting up a save; the scene
  // (empty: the start scene) is built by the first frame.
  app::GameHost& bootWithoutScene(const std::string& scene = "") {
    app::GameHost::Options o;
    o.dataDir = dataDir_;
    o.startScene = scene;
    o.logToFile = false;
    noAdFill(o);
    host_.reset();  // lets go of the data folder first
    host_ = std::make_unique<app::GameHost>(o);
    return *host_;
  }

  sl::Engine& engine() { return host_->engine(); }
  void frames(int n) { host_->stepFrames(n); }
  void seconds(double s) { host_->stepSeconds(s); }

  // A path from a scene root, or a bare name for the first active object.
  sl::Object* find(const std::string& name) {
    return name.find('/') != std::string::npos ? engine().findPath(name) : engine().findActiveByName(name);
  }
  bool active(const std::string& name) {
    sl::Object* o = find(name);
    return o && o->activeInHierarchy();
  }

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<app::GameHost> host_;
};
