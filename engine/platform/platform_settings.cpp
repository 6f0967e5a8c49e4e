/*
 * Turns optional settings into calls on the Platform. load fills a PlatformSettings from JSON,
 * merge lays a second one over it, and apply passes on what is set; an empty optional means "not
 * given" throughout, so a platform value nobody mentioned stays as it was. Fields are checked one
 * by one, so a bad one costs only itself. configureGameService stands apart and fills the game
 * service from an asset.
 */
#include "engine/platform/platform_settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace sl {
namespace {

// Only logs. The default survives because the caller assigns nothing on this path.
void bad(const std::filesystem::path& path, const std::string& field, const std::string& why) {
  log::warning("Platform settings " + path.string() + ": \"" + field + "\" " + why + "; left at its default");
}

// Takes a JSON boolean or exactly "on" or "off". Other values, such as 1 or "ON", give nullopt,
// which the caller reports.
std::optional<bool> onOff(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

}  // namespace

PlatformSettings PlatformSettings::load(const std::filesystem::path& path) {
  PlatformSettings s;
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return s;
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  // The false turns parse exceptions off: broken text yields a discarded value, which fails the
  // object test below just as an array would.
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object()) {
    log::warning("Platform settings " + path.string() + " are not a JSON object; using the defaults");
    return s;
  }
  if (auto it = j.find("device"); it != j.end()) {
    // The type is tested first because get<std::string> throws on a value that is not a string.
    std::optional<Device> d = it->is_string() ? parseDevice(it->get<std::string>()) : std::nullopt;
    if (d) s.device = d;
    else bad(path, "device", "is not android, ios or desktop");
  }
  if (auto it = j.find("gameService"); it != j.end()) {
    if (auto v = onOff(*it)) s.gameService = v;
    else bad(path, "gameService", "is not on or off");
  }
  if (auto it = j.find("reachable"); it != j.end()) {
    if (auto v = onOff(*it)) s.reachable = v;
    else bad(path, "reachable", "is not true or false");
  }
  if (auto it = j.find("adSeconds"); it != j.end()) {
    // Both ends are allowed: 0 and 120 pass, while -1, 121 and "5" are refused.
    if (it->is_number() && it->get<double>() >= 0.0 && it->get<double>() <= 120.0) s.adSeconds = it->get<double>();
    else bad(path, "adSeconds", "is not a number of seconds from 0 to 120");
  }
  if (auto it = j.find("ads"); it != j.end()) {
    if (!it->is_object()) {
      bad(path, "ads", "is not an object of network names and outcomes");
    } else {
      // Each network stands alone, so one bad outcome does not lose the others. Whether a network
      // of that name exists is found out only in apply.
      for (auto& [network, outcome] : it->items()) {
        std::optional<AdOutcome> o = outcome.is_string() ? parseAdOutcome(outcome.get<std::string>()) : std::nullopt;
        if (o) s.ads[network] = *o;
        else bad(path, "ads." + network, "is not ready, empty, skip or fail");
      }
    }
  }
  if (auto it = j.find("remoteConfigFile"); it != j.end()) {
    if (it->is_string()) s.remoteConfigFile = std::filesystem::path(it->get<std::string>());
    else bad(path, "remoteConfigFile", "is not a file name");
  }
  if (auto it = j.find("remoteConfigUrl"); it != j.end()) {
    if (it->is_string()) s.remoteConfigUrl = it->get<std::string>();
    else bad(path, "remoteConfigUrl", "is not a URL");
  }
  return s;
}

// Fields set in o win; unset ones leave this side alone, so merging can't clear a value.
void PlatformSettings::merge(const PlatformSettings& o) {
  if (o.device) device = o.device;
  if (o.gameService) gameService = o.gameService;
  if (o.reachable) reachable = o.reachable;
  if (o.adSeconds) adSeconds = o.adSeconds;
  // Merged by network, not as a whole: {AdMob: ready, AppLovin: empty} overlaid with {AdMob: fail}
  // gives AdMob fail and AppLovin empty.
  for (auto& [k, v] : o.ads) ads[k] = v;
  if (o.remoteConfigFile) remoteConfigFile = o.remoteConfigFile;
  if (!o.remoteConfigUrl.empty()) remoteConfigUrl = o.remoteConfigUrl;
}

// Call it after Platform::setDataDir. That call points the remote configuration at its own default
// file, which would replace the one chosen here, and a relative file name needs the data folder.
// remoteConfigUrl is not passed on here; RemoteConfigDownload::start takes a URL.
void PlatformSettings::apply(Platform& p) const {
  if (device) p.setDevice(*device);
  if (gameService) p.gameService().setAvailable(*gameService);
  if (reachable) p.setReachable(*reachable);
  if (adSeconds) p.ads().screen.setAdSeconds(*adSeconds);
  for (auto& [name, outcome] : ads) {
    if (SimulatedAdNetwork* n = p.ads().network(name)) n->setOutcome(outcome);
    else log::warning("Platform settings: no ad network named \"" + name + "\"");
  }
  if (remoteConfigFile) {
    // An absolute path is used as it is, and so is a relative one while no data folder is set.
    p.remoteConfig().setFile(remoteConfigFile->is_absolute() || p.dataDir().empty() ? *remoteConfigFile
                                                                                    : p.dataDir() / *remoteConfigFile);
  }
}

void configureGameService(Platform& platform) {
  std::vector<GameService::Leaderboard> boards;
  std::vector<GameService::Achievement> achievements;
  if (auto j = Assets::loadJson("game_service.json")) {
    JsonReader r(*j, "game_service.json");
    if (const nlohmann::json* lb = r.array("leaderboards")) {
      for (const auto& e : *lb) {
        JsonReader er(e, "game_service.json leaderboards");
        GameService::Leaderboard b{er.string("id"), er.string("name")};
        // The reader gathers errors over the reads above, so a single check covers the entry. A
        // bad entry is logged and dropped, and the rest still load.
        if (er.ok()) boards.push_back(std::move(b));
        else log::error(er.error());
      }
    }
    if (const nlohmann::json* ach = r.array("achievements")) {
      for (const auto& e : *ach) {
        JsonReader er(e, "game_service.json achievements");
        GameService::Achievement a;
        a.id = er.string("id");
        a.name = er.string("name");
        a.description = er.string("description");
        // Steps are optional, and a negative count becomes 0.
        if (e.contains("steps")) a.steps = std::max(0, er.integer("steps"));
        if (er.ok()) achievements.push_back(std::move(a));
        else log::error(er.error());
      }
    }
    if (!r.ok()) log::error(r.error());
  }
  // Reached even when the asset did not load; the service is then configured with empty lists.
  platform.gameService().configure(std::move(boards), std::move(achievements));
  if (!platform.dataDir().empty()) platform.gameService().setDataFile(platform.dataDir() / "game_service.json");
}

}  // namespace sl
