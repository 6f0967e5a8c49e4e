/*
 * Builds a fixed set of named byte buffers in memory. Descriptors are put together as JSON and
 * turned into text; images are filled by a simple pattern and encoded as both PNG and JPEG.
 * Nothing is random, so repeated calls start from the same content.
 */
#pragma once

// Starting points for fuzzing what the cross-promotion downloads: a few
// descriptors and small PNG and JPEG images, named as the seed files are.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/media/image_decode.h"

namespace tools {

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> promoSeeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  // The zero case gives a descriptor with an empty app list.
  for (int n : {0, 1, 3}) {
    nlohmann::json apps = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      apps.push_back({{"AppTitle", "App " + std::to_string(i)},
                      {"IconUrl", "https://promo.example/icon" + std::to_string(i) + ".png"},
                      {"Id", "com.maker.app" + std::to_string(i)},
                      {"VideoURL", "https://promo.example/v.mp4"},
                      {"ImageURL", "https://promo.example/s.png"},
                      {"IsFullScreen", i % 2 ? "Yes" : "No"}});
    }
    const std::string text = nlohmann::json{{"Version", n + 1}, {"AppsList-Android", apps}}.dump(1);
    seeds.emplace_back("descriptor" + std::to_string(n) + ".json", std::vector<uint8_t>(text.begin(), text.end()));
  }
  for (int w : {1, 7, 33}) {
    sl::media::Pixels p{w, 5, std::vector<uint8_t>(static_cast<size_t>(w) * 5 * 4, 0x80)};
    // A step of 7 over 4-byte pixels reaches every channel in the wider images: indices 0, 7, 14
    // and 21 fall on channels 0, 3, 2 and 1.
    for (size_t i = 0; i < p.rgba.size(); i += 7) p.rgba[i] = static_cast<uint8_t>(i);
    seeds.emplace_back("image" + std::to_string(w) + ".png", sl::media::encodePng(p));
    seeds.emplace_back("image" + std::to_string(w) + ".jpg", sl::media::encodeJpeg(p));
  }
  return seeds;
}

}  // namespace tools
