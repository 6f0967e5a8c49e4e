/*
 * Opens the real garage scene on prepared saves and checks what browsing, buying, selecting and
 * the dialogs do to the screen, the store and the platform. The setup given to openGarage() writes
 * preferences, the scene is built from them, and the tests then press objects by name or call
 * VehicleSelection directly where a button is hidden. Ownership lives in Car0, Car1 and so on, the
 * balance in Earning; carindex is only the vehicle on display until selecting stores it in
 * Vehicle. The store outlives a reload of the scene, so loops over cases must set or undo what
 * they depend on. The last test measures the showroom's backdrop and lamps.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/garage/vehicle_selection.h"
#include "game/prefabs/vehicle_models.h"
#include "game/shell/loading_manager.h"
#include "garage_fixture.h"

namespace {

using game::VehicleSelection;

class Garage : public GarageHarness {
 protected:
  // Ask for it again after each openGarage(), which loads the scene anew and with it the instance.
  VehicleSelection& vs() { return *VehicleSelection::instance; }
  int price(int i) { return game::vehicleModels().at(static_cast<size_t>(i)).price; }
  int count() { return static_cast<int>(game::vehicleModels().size()); }
  bool shown(const sl::Ref<sl::Object>& o) { return o && o->activeSelf(); }
};

TEST_F(Garage, FreshInstallFirstFrame) {
  // Tilt and level 2 differ from what the garage should set, so the checks below cannot pass on
  // values that were already there.
  sl::VehicleController::setControlMode(sl::ControlMode::Tilt);
  sl::quality::setLevel(2);
  // Not quiet: the first-start preferences stay unset, and there is no half-second wait that would
  // let a tween of the bars go unnoticed.
  openGarage({}, false);
  EXPECT_FLOAT_EQ(prefs().getFloat("ClickChange"), 1.0f);
  EXPECT_FLOAT_EQ(prefs().getFloat("MusicChange"), 0.5f);
  EXPECT_EQ(prefs().getInt("FirstRunSet"), 1);
  EXPECT_EQ(prefs().getInt("Car0"), 1);
  EXPECT_FALSE(prefs().hasKey("Controls"));  // the mode is set, not stored
  EXPECT_EQ(sl::VehicleController::controlMode(), sl::ControlMode::TouchButtons);
  EXPECT_EQ(sl::quality::level(), 0);
  EXPECT_FLOAT_EQ(vs().GameMusic->volume(), 0.5f);
  EXPECT_EQ(label("PriceText"), "OWNED");
  // The bars are set at once, not tweened, on the first frame.
  const game::VehicleModel& first = game::vehicleModels().at(0);
  // Stats count up to 100, so a speed of 80 would fill 0.8 of the bar.
  EXPECT_FLOAT_EQ(vs().Speed->fillAmount(), static_cast<float>(first.stats.speed) / 100.0f);
  EXPECT_FLOAT_EQ(vs().Grip->fillAmount(), static_cast<float>(first.stats.grip) / 100.0f);
  EXPECT_FALSE(engine().platform().screenSleepAllowed());
  EXPECT_TRUE(adCalled("OpenGarageEventLog"));
  // The first start's dialogs come one at a time, the profile first.
  EXPECT_TRUE(active("loginDialogue"));
  EXPECT_FALSE(active("PrivacyPolicy"));
  EXPECT_FALSE(active("FirstTimeBonus"));
}

// Profile, privacy, welcome bonus, language, then the daily reward: each
// dialog waits for the one before it, and the title layer is drawn below
// whichever shows.
TEST_F(Garage, FirstStartDialogsComeOneAtATimeInOrder) {
  openGarage(
      [&] {
        prefs().setInt("FromSplash", 1);
        // The fixed clock stands on day 20000, so a last day of 0 leaves today's reward to be
        // claimed.
        prefs().setInt(sl::DailyReward::kLastDayKey, 0);
      },
      false);
  const char* dialogs[] = {"loginDialogue", "PrivacyPolicy", "FirstTimeBonus", "LanguageSelection", "ClaimReward"};
  // Checks all five dialogs each time, so one that opens too early fails as surely as one that is
  // missing.
  auto only = [&](const char* name) {
    for (const char* d : dialogs) {
      EXPECT_EQ(active(d), std::string(d) == name) << d << " while " << name << " is due";
    }
    const auto* front = engine().findAnyByName("FrontCanvas")->get<sl::Canvas>();
    const auto* canvas = engine().findAnyByName("Canvas")->get<sl::Canvas>();
    // The daily reward is the exception: while it shows, FrontCanvas lies above Canvas, as checked
    // after the last step.
    if (std::string(name) != "ClaimReward") {
      EXPECT_LT(front->sortOrder(), canvas->sortOrder()) << name;
    }
  };
  EXPECT_TRUE(active("TapButton"));
  only("loginDialogue");
  EXPECT_TRUE(press("okAvatarDialogue"));
  frames(1);
  only("PrivacyPolicy");
  EXPECT_TRUE(press("AcceptFunc"));
  frames(1);
  only("FirstTimeBonus");
  EXPECT_TRUE(press("Claim"));
  frames(1);
  // At this scale 4.2 real seconds are only 0.00042 seconds of game time, so a wait counted in
  // game time would not end and the language dialog would stay closed.
  engine().clock().setTimeScale(0.0001f);  // the celebration waits on real time
  seconds(4.2);
  engine().clock().setTimeScale(1.0f);
  only("LanguageSelection");
  EXPECT_TRUE(press("AfterLanguageselect"));
  frames(2);
  only("ClaimReward");
  EXPECT_GT(engine().findAnyByName("FrontCanvas")->get<sl::Canvas>()->sortOrder(),
            engine().findAnyByName("Canvas")->get<sl::Canvas>()->sortOrder());
  EXPECT_TRUE(press("claimButton"));
  // The welcome bonus set the balance to 2000, and the claim adds the amount kept in dailyReward.
  EXPECT_EQ(prefs().getInt("Earning"), 2000 + prefs().getInt("dailyReward"));
}

// With the bonus taken on the splash, the garage still offers the language
// before the daily reward.
TEST_F(Garage, WithTheBonusTakenOnTheSplashTheLanguageIsStillOffered) {
  openGarage(
      [&] {
        // With these three stored, the language is the first step still to be done;
        // isLanguageSelected is left unset on purpose.
        prefs().setInt("FirstAttempt", 1);
        prefs().setInt("PolicyTut", 1);
        prefs().setInt("login", 1);
        prefs().setInt(sl::DailyReward::kLastDayKey, 0);
      },
      false);
  EXPECT_TRUE(active("LanguageSelection"));
  EXPECT_FALSE(active("ClaimReward"));
  EXPECT_TRUE(press("AfterLanguageselect"));
  frames(2);
  EXPECT_TRUE(active("ClaimReward"));
}

TEST_F(Garage, ControlModeFollowsTheStoreAndAnUnknownModeLeavesIt) {
  struct Case {
    int stored;
    sl::ControlMode before, after;
  };
  // For modes 0 to 2 the mode before differs from the one expected, so the change is seen. 3 and
  // -1 name no mode, and whatever was set before must remain.
  const Case cases[] = {
      {0, sl::ControlMode::Tilt, sl::ControlMode::TouchButtons},
      {1, sl::ControlMode::Tilt, sl::ControlMode::SteeringWheel},
      {2, sl::ControlMode::TouchButtons, sl::ControlMode::Tilt},
      {3, sl::ControlMode::Tilt, sl::ControlMode::Tilt},
      {-1, sl::ControlMode::SteeringWheel, sl::ControlMode::SteeringWheel},
  };
  for (const Case& c : cases) {
    // The mode is shared by the whole process and survives the scene, so each case has to set its
    // own starting point.
    sl::VehicleController::setControlMode(c.before);
    openGarage([&] {
      // Makes this a later start, where the stored mode and volume count and not the first-start
      // values.
      prefs().setInt("FirstRunSet", 1);
      prefs().setInt("Controls", c.stored);
      prefs().setFloat("MusicChange", 0.25f);
    });
    EXPECT_EQ(sl::VehicleController::controlMode(), c.after) << c.stored;
    EXPECT_FLOAT_EQ(vs().GameMusic->volume(), 0.25f);
  }
}

TEST_F(Garage, ArrowsStopAtBothEndsAndHideTheArrowThatWouldLeave) {
  openGarage();
  ASSERT_GE(count(), 2);
  EXPECT_FALSE(active("LeftBtn"));
  // Two turns more than there are vehicles, to run past the end. With five vehicles, four presses
  // reach index 4, the arrow goes, and the other three turns are stray calls.
  for (int i = 0; i < count() + 2; ++i) {
    if (active("RightBtn")) {
      EXPECT_TRUE(press("RightBtn"));
    } else {
      vs().RightBtnFun();  // a stray call at the end changes nothing
    }
  }
  EXPECT_EQ(vs().carindex, count() - 1);
  EXPECT_FALSE(active("RightBtn"));
  EXPECT_TRUE(active("LeftBtn"));
  EXPECT_TRUE(shown(vs().Cars.back()));
  for (int i = 0; i < count() + 2; ++i) vs().LeftBtnFun();
  EXPECT_EQ(vs().carindex, 0);
  EXPECT_FALSE(active("LeftBtn"));
  EXPECT_TRUE(active("RightBtn"));
  // Counts over the whole list, because a car left standing from an earlier step would share the
  // turntable with the right one.
  int showing = 0;
  for (auto& car : vs().Cars) showing += shown(car) ? 1 : 0;
  EXPECT_EQ(showing, 1);
  EXPECT_TRUE(shown(vs().Cars.front()));
}

TEST_F(Garage, LockedVehicleShowsItsPriceAndBars) {
  openGarage();
  press("RightBtn");
  EXPECT_EQ(label("PriceText"), std::to_string(price(1)));
  EXPECT_TRUE(active("LockImage"));
  EXPECT_TRUE(active("Buybtn"));
  EXPECT_FALSE(active("selectbtn"));
  // Unlike on the first frame, a change of vehicle moves the bars gradually, so the exact value is
  // there only after the tween.
  seconds(1.1);  // the bars tween over a second
  EXPECT_FLOAT_EQ(vs().Speed->fillAmount(), static_cast<float>(game::vehicleModels()[1].stats.speed) / 100.0f);
}

TEST_F(Garage, CarSelectIndexTreatsFourAsTheLast) {
  openGarage();
  // Index 4 has to exist, or the call would be refused like the 17 below.
  ASSERT_GE(count(), 5);
  vs().CarSelectIndex(4);
  EXPECT_FALSE(active("RightBtn"));
  EXPECT_TRUE(active("LeftBtn"));
  vs().CarSelectIndex(2);
  EXPECT_TRUE(active("RightBtn"));
  EXPECT_TRUE(active("LeftBtn"));
  EXPECT_TRUE(shown(vs().Cars[2]));
  vs().CarSelectIndex(0);
  EXPECT_FALSE(active("LeftBtn"));
  vs().CarSelectIndex(17);  // no such vehicle: logged, nothing moves
  EXPECT_EQ(vs().carindex, 0);
}

TEST_F(Garage, BuyingNeedsTheWholePrice) {
  struct Case {
    int cashOffset;  // from the price
    bool confirm, insufficient;
  };
  // One short of the price, exactly the price, and 500 over; the exact price must be enough.
  const Case cases[] = {{-1, false, true}, {0, true, false}, {500, true, false}};
  for (const Case& c : cases) {
    openGarage([&] { prefs().setInt("Earning", price(1) + c.cashOffset); });
    press("RightBtn");
    EXPECT_TRUE(press("Buybtn"));
    EXPECT_EQ(active("UnLockDialoge"), c.confirm) << c.cashOffset;
    // With too little cash the buy button opens neither dialog; the message about cash comes from
    // SelectBtn() below.
    EXPECT_FALSE(active("InsufficientCashDialoge"));
    // The result is not checked, because in the short case no dialog is open and there is nothing
    // to press.
    press("UnlockNO");
    // The select button is hidden on a vehicle not owned; its operation
    // still answers.
    vs().SelectBtn();
    EXPECT_EQ(active("UnLockDialoge"), c.confirm) << c.cashOffset;
    EXPECT_EQ(active("InsufficientCashDialoge"), c.insufficient) << c.cashOffset;
    if (c.insufficient) {
      EXPECT_TRUE(press("InsufficientCashOk"));
      EXPECT_EQ(prefs().getInt("Earning"), price(1) - 1);
      EXPECT_EQ(prefs().getInt("Car1"), 0);
      continue;
    }
    EXPECT_TRUE(press("UnlockYes"));
    // The setup gave the price plus the offset, so what is left is the offset: 0 after the exact
    // price, 500 in the last case.
    EXPECT_EQ(prefs().getInt("Earning"), c.cashOffset);
    EXPECT_EQ(prefs().getInt("Car1"), 1);
    EXPECT_EQ(label("PriceText"), "OWNED");
    EXPECT_TRUE(active("selectbtn"));
    EXPECT_FALSE(active("Buybtn"));
    EXPECT_FALSE(active("LockImage"));
    EXPECT_EQ(vs().carindex, 1);  // it stays on display
    // The balance label follows the store on the next frame, not within the purchase.
    frames(1);
    EXPECT_EQ(label("EarningText"), std::to_string(c.cashOffset));
    // Ownership stays in the store and openGarage() does not clear it, so without this the next
    // case would begin with vehicle 1 already bought.
    prefs().setInt("Car1", 0);
  }
}

TEST_F(Garage, AConfirmationThatArrivesTwiceChargesOnce) {
  // For a price of 100 this is 199: one charge leaves 99, a second would leave -1.
  openGarage([&] { prefs().setInt("Earning", price(1) * 2 - 1); });
  press("RightBtn");
  press("Buybtn");
  vs().UnlockYes();
  vs().UnlockYes();
  EXPECT_EQ(prefs().getInt("Earning"), price(1) - 1);
  // And one with too little cash left takes nothing.
  vs().CarSelectIndex(2);
  prefs().setInt("Earning", price(2) - 1);
  // Called without the dialog, so it is UnlockYes() itself that has to compare the price with the
  // cash at that moment.
  vs().UnlockYes();
  EXPECT_EQ(prefs().getInt("Earning"), price(2) - 1);
  EXPECT_EQ(prefs().getInt("Car2"), 0);
}

TEST_F(Garage, BackShowsTheFirstVehicleAndLeavesThePriceLabel) {
  openGarage();
  vs().CarSelectIndex(3);
  EXPECT_EQ(label("PriceText"), std::to_string(price(3)));
  EXPECT_TRUE(press("Back"));
  EXPECT_EQ(vs().carindex, 0);
  EXPECT_TRUE(shown(vs().Cars[0]));
  EXPECT_FALSE(shown(vs().Cars[3]));
  // Back resets the index, the car on show and the buttons, but the label keeps vehicle 3's price.
  EXPECT_EQ(label("PriceText"), std::to_string(price(3)));
  EXPECT_TRUE(active("selectbtn"));
  EXPECT_FALSE(active("Buybtn"));
  EXPECT_FALSE(active("LeftBtn"));
  EXPECT_FALSE(active("LockImage"));
}

TEST_F(Garage, BadOwnershipValuesCountAsNotOwned) {
  sl::LogCapture logs;
  openGarage([&] {
    // Only exactly 1 means owned. Both 2 and -1 would count as true in a plain test for nonzero.
    prefs().setInt("Car1", 2);
    prefs().setInt("Car2", -1);
    prefs().setInt("Car3", 1);
  });
  vs().CarSelectIndex(1);
  EXPECT_EQ(label("PriceText"), std::to_string(price(1)));
  // The log names the key and the bad value, so a damaged save can be traced.
  EXPECT_TRUE(logs.contains("\"Car1\" is 2"));
  vs().CarSelectIndex(2);
  EXPECT_TRUE(active("Buybtn"));
  vs().CarSelectIndex(3);
  EXPECT_EQ(label("PriceText"), "OWNED");
}

TEST_F(Garage, SelectingAnOwnedVehicleStoresItAndHoldsTheLevelList) {
  // Vehicle 2 must be owned before the scene opens, or the select button would be hidden and the
  // press would fail.
  openGarage([&] { prefs().setInt("Car2", 1); });
  vs().CarSelectIndex(2);
  EXPECT_TRUE(press("selectbtn"));
  EXPECT_EQ(prefs().getInt("Vehicle"), 2);
  EXPECT_TRUE(active("Loading"));
  EXPECT_TRUE(adCalled("ShowAdmob_Onnly"));
  // Time alone must not change the scene; loading waits until LoadButton is pressed.
  seconds(1.0);
  EXPECT_EQ(engine().scenes().currentName(), "Garage");  // held for the button
  vs().SelectBtn();  // a second press while loading starts nothing new
  EXPECT_TRUE(press("LoadButton"));
  frames(2);
  EXPECT_EQ(engine().scenes().currentName(), "LevelSelection");
}

TEST_F(Garage, FirstTimeBonusSetsTheBalanceThenOffersTheLanguage) {
  // The setup runs after the quiet defaults, so these zeros win over the 1s that openGarage() has
  // just stored.
  openGarage([&] {
    prefs().setInt("FirstAttempt", 0);
    prefs().setInt("isLanguageSelected", 0);
    prefs().setInt("Earning", 5000);
  });
  EXPECT_TRUE(active("FirstTimeBonus"));
  EXPECT_TRUE(press("Claim"));
  // The bonus replaces the balance and does not add to it: 5000 becomes 2000, not 7000.
  EXPECT_EQ(prefs().getInt("Earning"), 2000);
  EXPECT_EQ(prefs().getInt("FirstAttempt"), 1);
  EXPECT_FALSE(active("FirstTimeBonus"));
  EXPECT_TRUE(active("Particles"));
  engine().clock().setTimeScale(0.0001f);  // the wait is on real time
  // 3.9 seconds is still too early and 4.1 is late enough, which holds the wait to about four
  // seconds of real time.
  seconds(3.9);
  EXPECT_FALSE(active("LanguageSelection"));
  seconds(0.2);
  EXPECT_FALSE(active("Particles"));
  EXPECT_TRUE(active("LanguageSelection"));
  EXPECT_TRUE(press("AfterLanguageselect"));
  EXPECT_FALSE(active("LanguageSelection"));
}

TEST_F(Garage, FreeCashAndDoubleRewardNeedTheNetwork) {
  openGarage([&] {
    prefs().setInt("Earn1000", 1);
    prefs().setInt("GamePlayReward", 5);
  });
  // Has to follow openGarage(), which always switches the network on.
  engine().platform().setReachable(false);
  EXPECT_TRUE(press("WatchVideoFuncShow"));
  EXPECT_TRUE(press("FreeCashAd"));
  ASSERT_TRUE(engine().platform().toast());
  EXPECT_EQ(engine().platform().toast()->text, "No Internet");
  EXPECT_FALSE(active("WatchVideo"));
  // Offline, the press may only show the toast; the pending reward stays at 1 so that it can still
  // be taken later.
  EXPECT_EQ(prefs().getInt("Earn1000"), 1);
  vs().DoubleReward();
  EXPECT_FALSE(adCalled("FreeCash"));

  engine().platform().setReachable(true);
  press("WatchVideoFuncShow");
  EXPECT_TRUE(press("FreeCashAd"));
  // Online, a single press uses up both pending values and closes the panel.
  EXPECT_EQ(prefs().getInt("Earn1000"), 0);
  EXPECT_EQ(prefs().getInt("GamePlayReward"), 0);
  EXPECT_FALSE(active("WatchVideo"));
  EXPECT_TRUE(adCalled("FreeCash"));
}

TEST_F(Garage, SmallPanelsOpenAndClose) {
  openGarage();
  struct Case {
    const char* open;
    const char* panel;
    const char* close;
  };
  const Case cases[] = {
      {"ExitFunc", "ExitDialoge", "ExitNo"},
      {"SettingFunc", "SettingDialoge", "SettingFuncBack"},
      {"WatchVideoFuncShow", "WatchVideo", "WatchVideoFunc"},
      {"PrivacyPolicyOpen", "PrivacyPolicy", "AcceptFunc"},
      {"RateUsDialoge", "MainPanel", "Close"},
  };
  // The panels are opened one after another in the same scene, so each must close fully before the
  // next button can be reached.
  for (const Case& c : cases) {
    EXPECT_TRUE(press(c.open)) << c.open;
    EXPECT_TRUE(active(c.panel)) << c.panel;
    EXPECT_TRUE(press(c.close)) << c.close;
    EXPECT_FALSE(active(c.panel)) << c.panel;
  }
  EXPECT_EQ(prefs().getInt("PolicyTut"), 1);
  EXPECT_TRUE(press("ShowLeaderBoard"));
  EXPECT_TRUE(press("ShowAchievement"));
  vs().VisitWeb();
  vs().MoreApp();
  const auto& urls = engine().platform().openedUrls();
  // Stops the test here if a page is missing, since the next lines index the list. The order is
  // that of the calls: the privacy page, then the page of other apps.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_NE(urls[0].find("privacy"), std::string::npos);
  EXPECT_NE(urls[1].find("id=Stuntline%20Team"), std::string::npos);
  // Comes last, because it asks the platform to quit.
  EXPECT_TRUE(press("ExitFunc"));
  EXPECT_TRUE(press("ExitYes"));
  EXPECT_TRUE(engine().platform().quitRequested());
  EXPECT_TRUE(adCalled("GameQuitLogEvent"));
}

// Behind a dialog's dimmed screen the showroom's picture holds still
// (nothing there needs drawing again) while the orbit goes on turning;
// closed, the view swings round to where the orbit has got to, without a
// jump and without cutting across the turntable.
TEST_F(Garage, ThePictureHoldsBehindADialogWhileTheOrbitGoesOn) {
  openGarage();
  sl::Object* orbitPtr = find("CameraOrbit");
  sl::Object* viewPtr = find("MainCamera");
  sl::Object* tablePtr = find("Turntable");
  ASSERT_TRUE(orbitPtr && viewPtr && tablePtr);
  sl::Object& orbit = *orbitPtr;
  sl::Object& view = *viewPtr;
  auto moved = [](const sl::Object& o, glm::vec3 from) { return glm::distance(from, o.position()) > 1e-4f; };
  auto gap = [&] { return glm::distance(orbit.position(), view.position()); };
  // The distance on the ground plane only. A view that took the straight way to the orbit would
  // come closer to the turntable, and this would shrink.
  auto radius = [&] {
    const glm::vec3 d = view.position() - tablePtr->position();
    return glm::length(glm::vec2(d.x, d.z));
  };
  glm::vec3 o0 = orbit.position();
  frames(10);
  EXPECT_TRUE(moved(orbit, o0));
  // With no dialog open the view sits exactly on the orbit; this is the state each round must
  // return to.
  EXPECT_LT(gap(), 1e-5f);
  const float r0 = radius();
  const std::pair<const char*, const char*> dialogs[] = {
      {"ExitFunc", "ExitNo"}, {"SettingFunc", "SettingFuncBack"}, {"RateUsDialoge", "Close"}};
  for (const auto& [open, close] : dialogs) {
    ASSERT_TRUE(press(open)) << open;
    frames(1);
    o0 = orbit.position();
    const glm::vec3 v0 = view.position();
    // Long enough for the orbit to get well away from the held view. Without the gap of more than
    // 0.5 checked below, the swing back would prove nothing.
    frames(300);
    EXPECT_TRUE(moved(orbit, o0)) << open;
    EXPECT_FALSE(moved(view, v0)) << open;
    const float apart = gap();
    EXPECT_GT(apart, 0.5f) << open;
    ASSERT_TRUE(press(close)) << close;
    float worstStep = 0.0f;
    for (int i = 0; i < 60; ++i) {
      const glm::vec3 before = view.position();
      frames(1);
      worstStep = std::max(worstStep, glm::distance(before, view.position()));
      EXPECT_NEAR(radius(), r0, 1e-3f) << close << " frame " << i;
    }
    // No frame may cover a fifth of the gap or more. If the two are 2.0 apart, each step must stay
    // under 0.4, while a jump would be a single step of about 2.0.
    EXPECT_LT(worstStep, apart * 0.2f) << close;
    // The swing has to be over within the 60 frames, with the view back on the orbit.
    EXPECT_LT(gap(), 1e-5f) << close;
  }
}

TEST_F(Garage, AcceptedPrivacyNoticeStaysClosed) {
  // Takes back the acceptance that a quiet opening stores, so the notice is due again.
  openGarage([&] { prefs().setInt("PolicyTut", 0); });
  frames(1);
  EXPECT_TRUE(active("PrivacyPolicy"));
  EXPECT_TRUE(press("AcceptFunc"));
  EXPECT_EQ(prefs().getInt("PolicyTut"), 1);
  openGarage();
  EXPECT_FALSE(active("PrivacyPolicy"));
}

}  // namespace

// The showroom is a stage, not a void: a backdrop all round (the camera
// orbits), a light rig with lamps aimed at the car, and the light they
// throw falling on the turntable.
TEST_F(Garage, ShowroomStandsOnALitStage) {
  openGarage();
  for (const char* name : {"Floor", "Backdrop", "LightRig", "LightPool", "Turntable"}) {
    sl::Object* o = find(name);
    ASSERT_NE(o, nullptr) << name;
    auto* r = o->get<sl::MeshRenderer>();
    ASSERT_TRUE(r && r->visible()) << name;
  }
  const sl::Mesh& wall = *find("Backdrop")->get<sl::MeshRenderer>()->mesh();
  EXPECT_GT(wall.boundsMax().y, 5.0f);
  EXPECT_LT(wall.boundsMin().x, -10.0f);
  EXPECT_GT(wall.boundsMax().z, 10.0f);
  EXPECT_LT(wall.boundsMin().z, -10.0f);
  const glm::vec3 table = find("Turntable")->position();
  int lamps = 0;
  // Stops at the first number not found, so the lamps must be numbered from Lamp0 without a gap or
  // the later ones go unchecked.
  for (int i = 0; sl::Object* lamp = find("Lamp" + std::to_string(i)); ++i) {
    ++lamps;
    // Above the car, its beam (the housing's -y) pointed down at the table.
    const glm::vec3 beam = lamp->rotation() * glm::vec3(0.0f, -1.0f, 0.0f);
    EXPECT_GT(lamp->position().y, 4.0f);
    // The aim is a point 0.6 above the turntable's position, where the car stands, not the table
    // itself.
    const glm::vec3 toTable = glm::normalize(table + glm::vec3(0, 0.6f, 0) - lamp->position());
    // Both vectors have length 1, so the product is the cosine of the angle between them; above
    // 0.9 means the beam is off by less than about 26 degrees.
    EXPECT_GT(glm::dot(beam, toTable), 0.9f) << i;
    ASSERT_NE(lamp->findChild("Lens"), nullptr);
    EXPECT_GT(lamp->findChild("Lens")->get<sl::MeshRenderer>()->material()->emissive().r, 0.5f);
  }
  // Also catches a scene without lamps, where the loop would end at once and check nothing.
  EXPECT_GE(lamps, 4);
  EXPECT_NEAR(find("LightPool")->position().x, table.x, 0.01f);
  // The pool must lie higher than the table, or the table would cover the light meant to fall on
  // it.
  EXPECT_GT(find("LightPool")->position().y, table.y);
}
