/*
 * Keeps leaderboards and achievements in memory, applies reported results to them and mirrors them
 * to a JSON file. Reports count only after initialize() and a successful authenticate(), while the
 * service is available; otherwise they change nothing and call back with false. State changes
 * happen at once on the calling thread, and just the completion callback goes through thread_.
 * configure() and setDataFile() each read the file, so they may come in either order.
 */
#include "engine/platform/game_service.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sl {

void GameService::configure(std::vector<Leaderboard> boards, std::vector<Achievement> achievements) {
  boards_ = std::move(boards);
  achievements_ = std::move(achievements);
  // The new definitions replace the old entries along with their results; reading the file matches
  // saved results to them by id.
  load();
}

void GameService::setDataFile(const std::filesystem::path& path) {
  file_ = path;
  load();
}

GameService::Achievement* GameService::find(const std::string& id) {
  for (Achievement& a : achievements_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const GameService::Achievement* GameService::achievement(const std::string& id) const {
  return const_cast<GameService*>(this)->find(id);
}

void GameService::finish(Done done, bool ok) {
  thread_.post([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

void GameService::authenticate(Done done) {
  // Signing in again while the service is unavailable also clears an earlier sign-in.
  authenticated_ = available_ && initialized_;
  finish(std::move(done), authenticated_);
}

void GameService::showLeaderboards() {
  if (authenticated_) screen_ = Screen::Leaderboards;
}

void GameService::showAchievements() {
  if (authenticated_) screen_ = Screen::Achievements;
}

void GameService::reportScore(int64_t score, const std::string& boardId, Done done) {
  auto it = std::find_if(boards_.begin(), boards_.end(), [&](const Leaderboard& b) { return b.id == boardId; });
  const bool ok = authenticated_ && available_ && it != boards_.end();
  // hasScore lets a first score of 0 or less count, which comparing with the initial best of 0
  // would refuse. A score that is no record still reports success.
  if (ok && (!it->hasScore || score > it->best)) {
    it->best = score;
    it->hasScore = true;
    save();
  }
  finish(std::move(done), ok);
}

void GameService::reportProgress(const std::string& achievementId, double percent, Done done) {
  Achievement* a = find(achievementId);
  const bool ok = authenticated_ && available_ && a;
  if (ok && !a->unlocked) {
    // The larger value is kept, so progress never goes back: a report of 40 after 60 leaves 60.
    a->percent = std::clamp(std::max(a->percent, percent), 0.0, 100.0);
    if (a->percent >= 100.0) a->unlocked = true;
    save();
  }
  finish(std::move(done), ok);
}

void GameService::increment(const std::string& achievementId, int steps, Done done) {
  Achievement* a = find(achievementId);
  // Achievements with 0 steps are refused here, which also keeps the division below from dividing
  // by zero.
  const bool ok = authenticated_ && available_ && a && a->steps > 0 && steps > 0;
  if (ok && !a->unlocked) {
    // Added in 64 bits against overflow, then capped: 8 of 10 done plus 5 gives 10, hence 100
    // percent and unlocked.
    a->done = static_cast<int>(std::min<int64_t>(a->steps, static_cast<int64_t>(a->done) + steps));
    a->percent = 100.0 * a->done / a->steps;
    if (a->done >= a->steps) a->unlocked = true;
    save();
  }
  finish(std::move(done), ok);
}

void GameService::save() {
  if (file_.empty()) return;
  nlohmann::json j;
  for (const Leaderboard& b : boards_) {
    // Boards without a score are left out, so that loading does not turn their 0 into a real
    // result.
    if (b.hasScore) j["leaderboards"][b.id] = b.best;
  }
  for (const Achievement& a : achievements_) {
    j["achievements"][a.id] = {{"done", a.done}, {"percent", a.percent}, {"unlocked", a.unlocked}};
  }
  // The text goes to a sibling file first, so an interruption while writing leaves the old results
  // untouched.
  std::filesystem::path tmp = file_;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(1);
    if (!out) {
      log::warning("GameService: cannot write " + tmp.string());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file_, ec);
  if (ec) log::warning("GameService: cannot replace " + file_.string() + ": " + ec.message());
}

void GameService::load() {
  if (file_.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_);
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object()) {
    log::warning("GameService: " + file_.string() + " is unreadable; the service starts without results");
    return;
  }
  try {
  if (auto lb = j.find("leaderboards"); lb != j.end() && lb->is_object()) {
    for (Leaderboard& b : boards_) {
      if (auto v = lb->find(b.id); v != lb->end() && v->is_number_integer()) {
        b.best = v->get<int64_t>();
        b.hasScore = true;
      }
    }
  }
  if (auto ach = j.find("achievements"); ach != j.end() && ach->is_object()) {
    for (Achievement& a : achievements_) {
      auto v = ach->find(a.id);
      if (v == ach->end() || !v->is_object()) continue;
      // value() returns the default for a missing field but throws for one of the wrong type. The
      // catch below then ends the loop, and entries read before it keep their loaded values.
      a.done = std::clamp(v->value("done", 0), 0, std::max(0, a.steps));
      a.percent = std::clamp(v->value("percent", 0.0), 0.0, 100.0);
      a.unlocked = v->value("unlocked", false);
    }
  }
  } catch (const nlohmann::json::exception& e) {
    log::warning("GameService: " + file_.string() + " holds a value of the wrong type (" + e.what() +
                 "); the rest is kept");
  }
}

}  // namespace sl
