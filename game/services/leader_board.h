#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"

namespace game {

// The game's contact with the phone platform's game service: sign-in on its
// first frame, the service's leaderboard and achievement screens, score and
// achievement reports, sign-out.
class LeaderBoard : public sl::Component {
 public:
  // The ids the service issued; no screen reports to them yet.
  static constexpr const char* kHighScorer = "leaderboard_high_scorer";
  static constexpr const char* kNewDriver = "achievement_new_driver";
  static constexpr const char* kBestPlayer = "achievement_best_player";
  static constexpr const char* kStuntMaster = "achievement_stunt_master";
  static constexpr const char* kSurvivalMaster = "achievement_survival_master";
  static constexpr const char* kTrickyRacer = "achievement_tricky_racer";
  static constexpr const char* kGhostDriver = "achievement_ghost_driver";
  static constexpr const char* kBronzeCup = "achievement_bronze_cup";
  static constexpr const char* kSilverCup = "achievement_silver_cup";
  static constexpr const char* kGoldCup = "achievement_gold_cup";
  static constexpr const char* kPlatinumCup = "achievement_platinum_cup";

  void start() override;

  void LogIn();
  void OnShowLeaderBoardUI();
  void OnShowAchievementsUI();
  void OnAddScoreToLeaderBorad(const std::string& LID, int score);
  void AchivementProgress(const std::string& achiveMentID, float progress);
  void AchivementIncrement(const std::string& achiveMentID, int incrementVal);
  bool IsLogin() const;
  void OnLogOut();

 private:
  const std::function<void(bool)>& loginDone();
  const std::function<void(bool)>& ignoreDone();
  std::function<void(bool)> loginDone_, ignoreDone_;
};

}  // namespace game
