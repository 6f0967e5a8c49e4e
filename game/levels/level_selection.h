#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {
class AudioSource;
class Button;
class Label;
}  // namespace sl

namespace game {

class Typing1;

// The level list: thirty level buttons on six pages, unlocked in order up to
// the frontier level ("UnlockedLevel"), with stars, the frontier's pulse,
// the chosen level's mission typed out, and the play button that starts the
// chosen level.
class LevelSelection : public sl::Component {
 public:
  static constexpr int kLevelCount = 30;
  static constexpr int kPageCount = 6;
  static constexpr int kLevelsPerPage = 5;

  std::vector<sl::Ref<sl::Object>> Stars;
  std::vector<float> BestTimes;
  sl::Ref<sl::Label> bestTimetxt;
  sl::Ref<sl::Object> SettingDialoge;
  sl::Ref<sl::Object> PrivacyPolicy;
  sl::Ref<sl::Object> WatchVideo;
  sl::Ref<sl::Object> Loading;
  std::vector<sl::Ref<sl::Object>> LevelBtns;
  std::vector<sl::Ref<sl::Object>> chapters;
  std::vector<std::string> ObjectivesOfMission;
  sl::Ref<Typing1> MissionDescription;
  sl::Ref<sl::Object> LockDialoge;
  int count = 0;
  static inline sl::Ref<LevelSelection> instance;
  sl::Ref<sl::Label> LevelCashText;
  sl::Ref<sl::Button> Leftbtn;
  sl::Ref<sl::Button> rightbtn;
  sl::Ref<sl::AudioSource> ClickSound;
  sl::Ref<sl::AudioSource> GameMusic;

  // Beside the best time: watch the chosen level's best run. Shown only
  // while a ghost of that level exists.
  sl::Ref<sl::Object> WatchBtn;

  // Scene settings: where the privacy document and the developer page are.
  std::string privacyPolicyUrl;
  std::string developerPageUrl;

  void onEnable() override;
  void update() override;

  void LevelNo(int n);
  void LockOk();
  void LeftFun();
  void RightFun();
  void Playbtn();
  void Back();
  void SettingFunc();
  void SettingFuncBack();
  void WatchVideoFuncShow();
  void WatchVideoFunc();
  void FreeCashAd();
  void PrivacyPolicyOpen();
  void AcceptFunc();
  void VisitWeb();
  void MoreApp();
  void RateUsDialoge();
  void ShowLeaderBoard();
  void ShowAchievement();
  void WatchBest();

  // The time label's text for a stored latest time t and best time b, and
  // whether t becomes the new best; reference is the level's own time.
  struct TimeText {
    std::string text;
    bool storeBest = false;
  };
  static TimeText timeText(float t, float b, float reference);
  // The page that holds level n.
  static int pageOf(int n);

 private:
  void showLevelButton(int n);
  void setPulse(int n, bool on);
  void showStars(const std::vector<sl::Ref<sl::Object>>& stars, int count) const;
  void slidePage(int page, float x, float seconds);
  void punchOpen(sl::Object& dialog);
  sl::Object* levelButton(int n) const;
  void showWatch();

  int watchLevel_ = -1;    // the level WatchBtn was last shown for
  int watchVehicle_ = -1;  // whose ghost of it would play
};

}  // namespace game
