#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_host.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "press.h"
#include "test_platform.h"

// Boots the real game headless straight into a menu scene, with a save set
// up first; the data folder lives for the whole test, so a second open()
// is the next start of the game on the same device.
class MenuHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-menu-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sl::log::setQuiet(true);
  }
  void TearDown() override {
    host_.reset();
    sl::log::setQuiet(false);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void open(const std::string& scene, const std::function<void()>& save = {}) {
    prepare(scene);
    if (save) save();
    ASSERT_TRUE(host_->ensureStarted());
  }
  // The game booted with `scene` as its start scene, not built yet: a
  // script's store commands still come first.
  void prepare(const std::string& scene) {
    host_.reset();
    app::GameHost::Options o;
    o.dataDir = dir_;
    o.logToFile = false;
    o.startScene = scene;
    noAdFill(o);
    host_.reset();  // lets go of the data folder first
    host_ = std::make_unique<app::GameHost>(o);
  }

  app::GameHost& host() { return *host_; }
  sl::Engine& engine() { return host_->engine(); }
  void frames(int n) { host_->stepFrames(n); }
  void seconds(double s) { host_->stepSeconds(s); }

  sl::Object* find(const std::string& name) {
    return name.find('/') != std::string::npos ? engine().findPath(name) : engine().findActiveByName(name);
  }
  sl::Object& must(const std::string& name) {
    sl::Object* o = find(name);
    if (!o) o = engine().findAnyByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  bool active(const std::string& name) {
    sl::Object* o = engine().findAnyByName(name);
    return o && o->activeInHierarchy();
  }
  // A click as a finger would make it; fails with the reason otherwise.
  testing::AssertionResult press(const std::string& name) { return pressLikeFinger(engine(), find(name), name); }
  std::string label(const std::string& name) {
    sl::Label* l = must(name).get<sl::Label>();
    return l ? l->text() : "<no label>";
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<app::GameHost> host_;

 protected:
  const std::filesystem::path& dataDir() const { return dir_; }
};
