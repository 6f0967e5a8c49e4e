#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {
class Button;
class Image;
class Label;
class SteeringWheel;
class TouchControls;
}  // namespace sl

namespace game {

// The options of the pause panel: control mode, layout side, tilt
// sensitivity, graphics quality and music, each applied and stored at
// once; also the cash labels, the free-cash offers and the menu links.
// It sits on an object that is shown from the level's start, so its first
// frame applies the stored options before the player can drive.
class PauseSettings : public sl::Component {
 public:
  static inline sl::Ref<PauseSettings> instance;
  static constexpr int kMinGfx = 0, kMaxGfx = 2;
  static constexpr float kSensitivityStep = 0.003f;  // of fill, per frame held
  static constexpr float kMaxSensitivity = 5.0f;     // a full bar

  std::vector<sl::Ref<sl::Object>> controlsButtons;
  sl::Ref<sl::Object> LeftSidePanel;
  sl::Ref<sl::Object> RightSidePanel;
  int controlsValue = 0;
  int controlsFinal_Values = 0;
  sl::Ref<sl::Object> LeftHandButton;
  sl::Ref<sl::Object> LeftHandOn;
  sl::Ref<sl::Object> LeftHandOff;
  sl::Ref<sl::Object> RightHandButton;
  sl::Ref<sl::Object> RightHandOn;
  sl::Ref<sl::Object> RightHandOff;
  sl::Ref<sl::TouchControls> MobileButtons;
  sl::Ref<sl::SteeringWheel> leftSteering;
  sl::Ref<sl::SteeringWheel> RightSteering;
  std::vector<sl::Ref<sl::Button>> LeftSideButtons;   // gas, brake, steer left, steer right
  std::vector<sl::Ref<sl::Button>> RightSideButtons;  // the same
  sl::Ref<sl::Object> SoundOn;
  sl::Ref<sl::Object> SoundOff;
  sl::Ref<sl::Object> GameMusicSource;
  sl::Ref<sl::Image> SteeringFill;
  sl::Ref<sl::Button> SteerLeft;
  sl::Ref<sl::Button> SteerRight;
  sl::Ref<sl::Object> helpPanel;
  sl::Ref<sl::Button> leftGfxButton;
  sl::Ref<sl::Button> rightGfxButton;
  int gfxValue = 0;
  int tempValueofGraphics = 0;
  int graphicsFinal_Value = 0;
  sl::Ref<sl::Label> gfxText;
  float steerValue = 0.0f;
  sl::Ref<sl::Object> PrivacyPolicy;
  sl::Ref<sl::Object> WatchVideo;
  sl::Ref<sl::Label> GamePlayCashText;
  sl::Ref<sl::Label> shopearn;
  sl::Ref<sl::Label> FaileEarntext;
  bool isLeft = false;
  bool isRight = false;

  // Settings of the scene.
  std::string developerPageUrl;
  std::string privacyPolicyUrl;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void TotalCheckSettings();
  void SetControls(int _index);
  void LeftSideSelect();
  void RightSideSelect();
  void SetLeftButtons();
  void SetRightButtons();
  void SteerLeftDown();
  void SteerLeftUp();
  void SteerRightDown();
  void SteerRightUp();
  void SteerSensitivityLeftButton();
  void SteerSensitivityRightButton();
  void SetGfxLeft();
  void SetGfxRight();
  void SetLeftRightButtonsOfGfx(int number, int min, int max);
  void SoundMakeOff();
  void SoundMakeOn();
  void WatchVideoFuncShow();
  void WatchVideoFunc();
  void FreeCashAd();
  void FreeCashAdComplete();
  void RateUsDialoge();
  void MoreApp();
  void PrivacyPolicyOpen();
  void VisitWeb();
  void AcceptFunc();
  void ShowLeaderBoard();
  void ShowAchievement();

  // "LOW", "MEDIUM", "HIGH"; empty for any other value.
  static const char* gfxName(int quality);

 private:
  // Hides every mark and, for a known mode, applies it and shows its mark.
  void showControls(int mode);
  void showLeftLayout();
  void showRightLayout();
  void pointControls(const std::vector<sl::Ref<sl::Button>>& buttons, const sl::Ref<sl::SteeringWheel>& wheel);
  void showMusic(bool on);
  void browseGfx(int step);
  float fill() const;
  void logSensitivity() const;
};

}  // namespace game
