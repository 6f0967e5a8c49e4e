#include "game/services/leader_board.h"

#include <cstdint>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/ads/sdk_callbacks.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

sl::GameService& service() { return sl::Engine::current().platform().gameService(); }

}  // namespace

// The completions come from the service's thread; they log and save on the
// main thread. Those without captured data are made once and reused.
const std::function<void(bool)>& LeaderBoard::loginDone() {
  if (!loginDone_) {
    loginDone_ = onMainThread<bool>([](bool success) {
      if (success) {
        sl::log::info("Login Sucess ");
        service().activate();
      } else {
        sl::log::info("Login failed ");
      }
      // Saved by the store's own thread at the end of this frame: sign-in
      // answers mid-play, and a flush here was a frame's worth of syncs.
      sl::prefs().requestCheckpoint();
    });
  }
  return loginDone_;
}

const std::function<void(bool)>& LeaderBoard::ignoreDone() {
  if (!ignoreDone_) ignoreDone_ = [](bool) {};
  return ignoreDone_;
}

void LeaderBoard::start() {
  service().initialize();
  service().setDebugLog(true);
  service().activate();
  LogIn();
}

void LeaderBoard::LogIn() {
  service().activate();
  service().authenticate(loginDone());
}

bool LeaderBoard::IsLogin() const { return service().authenticated(); }

void LeaderBoard::OnShowLeaderBoardUI() {
  if (!IsLogin()) {
    LogIn();
    return;
  }
  service().activate();
  service().showLeaderboards();
}

void LeaderBoard::OnShowAchievementsUI() {
  if (!IsLogin()) {
    LogIn();
    return;
  }
  service().activate();
  service().showAchievements();
}

void LeaderBoard::OnAddScoreToLeaderBorad(const std::string& LID, int score) {
  if (!IsLogin()) return;
  service().activate();
  const int64_t wide = score;  // sign-extended
  service().reportScore(wide, LID, onMainThread<bool>([wide](bool success) {
    sl::log::info((success ? "Update Score Success " : "Update Score Fail ") + std::to_string(wide));
  }));
}

void LeaderBoard::AchivementProgress(const std::string& achiveMentID, float progress) {
  if (!IsLogin()) return;
  service().activate();
  service().reportProgress(achiveMentID, static_cast<double>(progress), ignoreDone());
}

void LeaderBoard::AchivementIncrement(const std::string& achiveMentID, int incrementVal) {
  if (!IsLogin()) return;
  service().activate();
  service().increment(achiveMentID, incrementVal, ignoreDone());
}

void LeaderBoard::OnLogOut() {
  service().signOut();
  sl::prefs().setInt(keys::WasUserLogin, 0);
  sl::prefs().flush();
}

}  // namespace game
