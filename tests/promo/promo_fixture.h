#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/image_decode.h"
#include "engine/net/http.h"
#include "engine/ui/canvas.h"
#include "game/promo/promo_settings.h"
#include "media/media_fixtures.h"
#include "net/loopback_server.h"

// A bare engine with a data folder and a loopback server that plays the
// maker's server; each `run` is one start of the app, so the cache carries
// over from one to the next.
class PromoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-promo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_TRUE(server.started());
    sl::log::setQuiet(true);
  }
  void TearDown() override {
    engine.reset();
    sl::log::setQuiet(false);
    std::filesystem::remove_all(dir);
  }

  // A fresh start of the app: a new engine over the same data folder.
  sl::Engine& newRun(uint32_t seed = 1) {
    engine.reset();
    engine = std::make_unique<sl::Engine>();
    engine->platform().setDataDir(dir);
    engine->platform().setReachable(true);
    engine->platform().seedRandom(seed);
    game::promo::beginRun(std::nullopt);
    canvas = &sl::Canvas::create(*engine, "Canvas", 0);
    return *engine;
  }

  // Frames until nothing is downloading for a while (bounded in real time).
  void settle(std::chrono::seconds bound = std::chrono::seconds(15)) {
    auto end = std::chrono::steady_clock::now() + bound;
    int idle = 0;
    while (idle < 12 && std::chrono::steady_clock::now() < end) {
      engine->frame(1.0 / 60);
      idle = sl::net::Http::of(*engine).activeCount() == 0 ? idle + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // An app list as the maker's server writes it.
  static std::string descriptor(int version, const std::vector<nlohmann::json>& apps) {
    nlohmann::json d = {{"Version", version}, {"AppsList-Android", apps}};
    return d.dump(2);
  }
  nlohmann::json app(int i, const std::string& id = "") const {
    return {{"AppTitle", "App " + std::to_string(i)},
            {"IconUrl", server.url("/icon" + std::to_string(i) + ".png")},
            {"Id", id.empty() ? "com.maker.app" + std::to_string(i) : id}};
  }
  // Icons of different colours (and sizes), PNG and JPEG.
  std::string icon(int i) const {
    auto pic = testmedia::solid(16 + i, 16, static_cast<uint8_t>(40 * i), 90, 200);
    auto bytes = i % 2 ? sl::media::encodeJpeg(pic) : sl::media::encodePng(pic);
    return std::string(bytes.begin(), bytes.end());
  }
  void serveIcons(int count, int version = 0) {
    for (int i = 0; i < count; ++i) server.setBody("/icon" + std::to_string(i) + ".png", icon(i + version));
  }

  std::string file(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir;
  testnet::LoopbackServer server{200, std::chrono::seconds(60)};
  std::unique_ptr<sl::Engine> engine;
  sl::Object* canvas = nullptr;
};
