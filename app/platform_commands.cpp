/*
 * Carries out one `platform` script line against the simulated phone. The words are matched by
 * count and value, with a[0] as the command itself. The first branch that fits either acts and
 * returns empty or says why it cannot, and a line that fits none gets the usage text.
 */
#include "app/platform_commands.h"

namespace app {

std::string platformCommand(sl::Platform& p, const std::vector<std::string>& a) {
  if (a.size() == 4 && a[1] == "ad") {
    sl::SimulatedAdNetwork* n = p.ads().network(a[2]);
    if (!n) return "no ad network \"" + a[2] + "\" (AdMob, AppLovin, ironSource, Adreel)";
    auto o = sl::parseAdOutcome(a[3]);
    if (!o) return "usage: platform ad NETWORK ready|empty|skip|fail";
    n->setOutcome(*o);
    return {};
  }
  if (a.size() == 4 && a[1] == "remote") {
    p.remoteConfig().set(a[2], a[3]);
    return {};
  }
  if (a.size() == 3 && a[1] == "device") {
    auto d = sl::parseDevice(a[2]);
    if (!d) return "usage: platform device android|ios|desktop";
    p.setDevice(*d);
    return {};
  }
  if (a.size() == 3 && a[1] == "game-service" && (a[2] == "on" || a[2] == "off")) {
    p.gameService().setAvailable(a[2] == "on");
    return {};
  }
  // The service's own screens, as its app would open them.
  if (a.size() == 3 && a[1] == "game-service" && (a[2] == "leaderboards" || a[2] == "achievements")) {
    // The screens belong to a signed-in player, so a script must have got that far first.
    if (!p.gameService().authenticated()) return "the game service has not signed the player in";
    if (a[2] == "leaderboards") p.gameService().showLeaderboards();
    else p.gameService().showAchievements();
    return {};
  }
  // `reachable` is listed although the caller handles it before this function is reached.
  return "usage: platform reachable on|off | platform ad NETWORK ready|empty|skip|fail | platform remote NAME VALUE | "
         "platform device android|ios|desktop | platform game-service on|off|leaderboards|achievements";
}

}  // namespace app
