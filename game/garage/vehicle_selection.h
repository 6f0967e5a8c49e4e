#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class AudioSource;
class Image;
class Label;
}  // namespace sl

namespace game {

// The garage screen: one vehicle on display with its stat bars and its price
// or "OWNED", the arrows, buying with cash, choosing a vehicle to drive, and
// the garage's small panels.
class VehicleSelection : public sl::Component {
 public:
  static inline sl::Ref<VehicleSelection> instance;
  static constexpr int kFirstTimeBonus = 2000;

  sl::Ref<sl::Object> ExitDialoge;
  sl::Ref<sl::Object> SettingDialoge;
  sl::Ref<sl::Object> WatchVideo;
  sl::Ref<sl::Object> Header;
  sl::Ref<sl::Object> Buttons;
  sl::Ref<sl::Object> PrivacyPolicy;
  sl::Ref<sl::Object> LockImage;
  sl::Ref<sl::Object> Loading;
  sl::Ref<sl::Object> UnLockDialoge;
  sl::Ref<sl::Object> InsufficientCashDialoge;
  std::vector<sl::Ref<sl::Object>> Cars;
  std::vector<int> Price;
  sl::Ref<sl::Image> Speed;
  sl::Ref<sl::Image> Acceleration;
  sl::Ref<sl::Image> Handle;
  sl::Ref<sl::Image> Grip;
  std::vector<int> SpeedValue;
  std::vector<int> AccelerationValue;
  std::vector<int> HandleValue;
  std::vector<int> GripValue;
  sl::Ref<sl::Label> PriceText;
  sl::Ref<sl::Label> EarningText;
  sl::Ref<sl::Object> LeftBtn;
  sl::Ref<sl::Object> RightBtn;
  sl::Ref<sl::Object> Buybtn;
  sl::Ref<sl::Object> selectbtn;
  int carindex = 0;
  sl::Ref<sl::AudioSource> ClickSound;
  sl::Ref<sl::AudioSource> GameMusic;
  sl::Ref<sl::Object> LanguageSelection;
  sl::Ref<sl::Object> Particles;

  // Settings: the privacy-policy document and the maker's developer page.
  std::string privacyPolicyUrl;
  std::string developerPageUrl;

  void start() override;
  void update() override;

  void LeftBtnFun();
  void RightBtnFun();
  void CarSelectIndex(int index);
  void SelectBtn();
  void BuyBtn();
  void UnlockYes();
  void UnlockNO();
  void InsufficientCashOk();
  void Back();
  void ExitFunc();
  void ExitYes();
  void ExitNo();
  void SettingFunc();
  void SettingFuncBack();
  void WatchVideoFuncShow();
  void WatchVideoFunc();
  void FreeCashAd();
  void DoubleReward();
  void PrivacyPolicyOpen();
  void AcceptFunc();
  void VisitWeb();
  void MoreApp();
  void RateUsDialoge();
  void Claim();
  sl::Seq waitForLoad();
  void AfterLanguageselect();
  void ShowLeaderBoard();
  void ShowAchievement();
  void PaintToCar(int index);

  // Whether vehicle i is owned ("Car" + i is exactly 1).
  static bool owned(int i);
  int count() const { return static_cast<int>(Cars.size()); }

 private:
  bool valid(int i) const { return i >= 0 && i < count(); }
  int price(int i) const;
  void showState(int i);
  void tweenBars();
  void setBars(int i);
  void showButtonsFor(int i);
  void show(const sl::Ref<sl::Object>& o, bool on);
  void showCar(int i, bool on);
  void punch(const sl::Ref<sl::Object>& dialog, float amount, float seconds);
  void applyFirstRun();
};

}  // namespace game
