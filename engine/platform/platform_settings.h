#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/platform.h"

namespace sl {

// The simulated phone's settings, from a JSON file (by default platform.json
// in the data folder) and the command line:
//
//   {"device": "android" | "ios" | "desktop",
//    "gameService": "on" | "off",
//    "reachable": true | false,
//    "adSeconds": 5,
//    "ads": {"AdMob": "ready", "AppLovin": "empty", "ironSource": "skip", "Adreel": "fail"},
//    "remoteConfigFile": "remote_config.json",
//    "remoteConfigUrl": "https://example.org/config.json"}
//
// Every field is optional; a bad one is logged and left at its default.
struct PlatformSettings {
  std::optional<Device> device;
  std::optional<bool> gameService;
  std::optional<bool> reachable;
  std::optional<double> adSeconds;
  std::map<std::string, AdOutcome> ads;
  std::optional<std::filesystem::path> remoteConfigFile;  // relative: to the data folder
  std::string remoteConfigUrl;

  // Reads the file when it exists; a missing file is no error.
  static PlatformSettings load(const std::filesystem::path& path);
  // Later fields win: the command line over the file.
  void merge(const PlatformSettings& other);
  void apply(Platform& platform) const;
};

// The service's boards and achievements (assets/game_service.json) and its
// data file in the data folder.
void configureGameService(Platform& platform);

}  // namespace sl
