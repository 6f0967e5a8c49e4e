#include "game/scenes/gameplay_scene.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/quality.h"
#include "engine/tween/clip.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/follow_camera.h"
#include "game/game.h"
#include "game/gameplay/bubble_effect.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"
#include "game/gameplay/race_splits.h"
#include "game/gameplay/rate_us.h"
#include "game/gameplay/speedometer.h"
#include "game/gameplay/start_countdown.h"
#include "game/gameplay/start_components.h"
#include "game/prefabs/vehicle_prefabs.h"
#include "game/scenes/gameplay_content.h"
#include "game/scenes/gameplay_controls.h"
#include "game/scenes/gameplay_pause.h"
#include "game/scenes/gameplay_tutorial.h"
#include "game/scenes/gameplay_results.h"
#include "game/scenes/promo_panels.h"
#include "game/shell/loading_manager.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;
using sl::Ref;

sl::Label* labelOf(Object& o) { return o.get<sl::Label>(); }

// A HUD pop-up: it lands with a bounce from `scale`, its pill and `texts`
// fade out over half a second from `fadeAt`, then it hides itself.
void popIn(Object& popup, float scale, float fadeAt, std::initializer_list<const char*> texts) {
  popup.add<AnimOff>();
  auto& clip = popup.add<sl::Clip>();
  sl::Ref<AnimOff> hider(popup.get<AnimOff>());
  auto& show = clip.add("show")
                   .scale("", glm::vec3(scale, scale, 1.0f), glm::vec3(1.0f), 0.0f, 0.2f, sl::Ease::QuadOut)
                   .alpha("", ui::kBackdrop.a, 0.0f, fadeAt, 0.5f);
  for (const char* t : texts) show.alpha(t, 1.0f, 0.0f, fadeAt, 0.5f);
  show.event(fadeAt + 0.5f, [hider] {
    if (hider) hider->SetFalse();
  });
  clip.setPlayOnShow(true);
  popup.setActive(false);
}

sl::AudioSource& sound(Object& parent, const std::string& name, const std::string& clip, bool loop = false) {
  Object& o = parent.engine().create(name, &parent);
  auto& src = o.add<sl::AudioSource>();
  src.setClip(clip);
  src.setLoop(loop);
  src.setPlayOnEnable(loop);
  return src;
}

Object& dialog(Object& canvas, const std::string& name, const std::string& title, glm::vec2 size) {
  Object& back = ui::backdrop(canvas, name, ui::kBackdrop);
  Object& box = ui::panel(back, "Panel", {0, 0}, size, ui::kPanel);
  ui::label(box, "Title", title, {0, -size.y / 2 + 50}, {size.x - 40, 60}, 44, ui::kAccent);
  back.setActive(false);
  return back;
}

void buildWorld(sl::Engine& e, GameManager& gm) {
  // The sun, sky and fog come with the course shown (its theme).

  Object& mainCam = e.create("MainCam");
  mainCam.setTag("MainCamera");
  mainCam.add<sl::Camera>();
  // Wider than the near plane's corners, so nothing it passes is cut open.
  mainCam.add<sl::FollowCamera>().clearance = 0.45f;
  e.create("CameraFx", &mainCam);
  Object& speedFx = e.create("SpeedEffect", &mainCam);
  speedFx.setLocalPosition({0, 0, 3});
  speedFx.add<sl::ParticleSystem>(sl::ParticlePreset::SpeedLines).setPlayOnEnable(true);
  speedFx.setActive(false);
  gm.MainCam = &mainCam;
  Object& startCam = e.create("StartCam");
  startCam.add<sl::Camera>();
  startCam.setActive(false);
  gm.StartCam = &startCam;
  Object& endingCam = e.create("EndingCam");
  endingCam.add<sl::Camera>();
  endingCam.setActive(false);
  gm.EndingCam = &endingCam;
  Object& endCam = e.create("EndCam");
  endCam.add<sl::Camera>();
  Object& confetti = e.create("Confetti", &endCam);
  confetti.setLocalPosition({0, 1, 6});
  confetti.add<sl::ParticleSystem>(sl::ParticlePreset::Confetti).setPlayOnEnable(true);
  confetti.setActive(false);
  endCam.setActive(false);
  gm.EndCam = &endCam;
  Object& endObject = e.create("EndObject");
  endObject.setActive(false);
  gm.EndObject = &endObject;
  gm.SpawnPos = &e.create("SpawnPos");
  Object& fx = e.create("Effects");
  Object& coinFx = e.create("CoinParticle", &fx);
  coinFx.add<sl::ParticleSystem>(sl::ParticlePreset::CoinBurst);
  coinFx.setActive(false);
  gm.CoinParticle = &coinFx;
  Object& nosFx = e.create("NosParticle", &fx);
  nosFx.add<sl::ParticleSystem>(sl::ParticlePreset::Sparks);
  nosFx.setActive(false);
  gm.NosParticle = &nosFx;

  Object& audio = e.create("Audio");
  gm.CoinClick = &sound(audio, "CoinClick", "coin");
  gm.BoxBrake = &sound(audio, "BoxBrake", "break");
  gm.NosClick = &sound(audio, "NosClick", "click");
  gm.NosBooster = &sound(audio, "NosBooster", "nitro");
  gm.ClickSound = &sound(audio, "ClickSound", "click");
  gm.GameMusic = &sound(audio, "GameMusic", "music", true);
}

RaceSplits& buildHud(Object& canvas, GameManager& gm, Ref<GameManager> ref) {
  Object& hud = sl::RectTransform::create(canvas, "Hud", {0, 0}, sl::Canvas::kReferenceSize);
  ui::panel(hud, "ClockBack", {0, -318}, {240, 70}, ui::kPanel);
  Object& time = ui::label(hud, "timeText", "", {0, -318}, {240, 70}, 44, ui::kText);
  time.add<bubbleEffect>().setEnabled(false);
  gm.timeText = labelOf(time);
  Object& warn = ui::label(hud, "timeWarning", "hud.hurry", {0, -262}, {300, 40}, 28, ui::kDanger);
  warn.setActive(false);
  gm.timeWarning = &warn;

  ui::panel(hud, "CoinBack", {-520, -318}, {210, 64}, ui::kPanel);
  Object& coinIcon = ui::image(hud, "CoinCollectPoint", "ui/coin", {-590, -318}, {48, 48}, ui::kAccent);
  gm.CoinCollectPoint = &coinIcon;
  Object& coins = ui::label(hud, "coinsText", "0/0", {-500, -318}, {140, 60}, 34, ui::kText);
  gm.coinsText = labelOf(coins);
  Object& flying = ui::image(hud, "CoinSprite", "ui/coin", {0, 0}, {48, 48}, ui::kAccent);
  flying.setActive(false);
  gm.CoinSprite = &flying;

  // Pop-ups sit on a dark pill so they read over sky, snow and grass.
  Object& added = ui::image(hud, "TimeAdded", "ui/round", {0, -200}, {250, 70}, ui::kBackdrop);
  Object& addedText = ui::label(added, "Text", "", {0, 0}, {250, 70}, 44, ui::kSuccess);
  ui::localize(addedText, "hud.timeadded", {"5"});
  popIn(added, 1.4f, 0.8f, {"Text"});
  gm.TimeAdded = &added;

  // The race against the ghost: the gap beside the clock, a split pop-up
  // under the time bonus's.
  auto& race = hud.add<RaceSplits>();
  race.behindColor = ui::kDanger;
  race.aheadColor = ui::kSuccess;
  race.levelColor = ui::kText;
  race.recordColor = ui::kAccent;
  Object& gap = ui::panel(hud, "GhostGap", {232, -318}, {190, 70}, ui::kPanel);
  ui::text(gap, "Caption", "hud.ghost", {0, -20}, {180, 24}, 18, ui::kTextDim);
  race.gapText = labelOf(ui::label(gap, "ghostGapText", "", {0, 10}, {180, 46}, 38, ui::kText));
  gap.setActive(false);
  race.gapPanel = &gap;
  Object& split = ui::image(hud, "SplitPopup", "ui/round", {0, -118}, {340, 88}, ui::kBackdrop);
  Object& splitCaption = ui::label(split, "Caption", "", {0, -22}, {330, 30}, 22, ui::kTextDim);
  ui::localize(splitCaption, "hud.split", {"1"});
  race.popupCaption = labelOf(splitCaption);
  race.popupValue = labelOf(ui::label(split, "Value", "", {0, 14}, {330, 50}, 44, ui::kText));
  popIn(split, 1.3f, 1.4f, {"Caption", "Value"});
  race.popup = &split;

  // 3, 2, 1 and "GO!" at the hand-over, on a dark pill.
  Object& countdown = ui::image(hud, "Countdown", "ui/round", {0, -40}, {460, 180}, ui::kBackdrop);
  Object& countText = ui::label(countdown, "Text", "", {0, 0}, {460, 180}, 140, ui::kAccent);
  countdown.setActive(false);
  auto& counter = hud.add<StartCountdown>();
  counter.panel = &countdown;
  counter.text = labelOf(countText);

  Object& pause = opButton(hud, "pauseFunction", "", {590, -318}, {76, 76}, ui::kPanelLight, ref,
                           [](GameManager& g) { g.pauseFunction(); });
  ui::image(pause, "Icon", "ui/pause", {0, 0}, {40, 40}, ui::kText);
  return race;
}

void buildPanels(Object& canvas, GameManager& gm, Ref<GameManager> ref) {
  Object& exitD = dialog(canvas, "ExitDialoge", "leave.title", {560, 320});
  Object& ebox = *exitD.findChild("Panel");
  opButton(ebox, "ExitYes", "common.yes", {-120, 60}, {200, 76}, ui::kDanger, ref, [](GameManager& g) { g.ExitYes(); });
  opButton(ebox, "ExitNo", "common.no", {120, 60}, {200, 76}, ui::kSuccess, ref, [](GameManager& g) { g.ExitNo(); });
  gm.ExitDialoge = &exitD;

  Object& video = dialog(canvas, "WatchVideoDialoge", "pause.freecash", {560, 360});
  Object& vbox = *video.findChild("Panel");
  ui::localize(ui::label(vbox, "Offer", "", {0, -10}, {500, 50}, 28, ui::kText), "offer.text", {"100"});
  opButton(vbox, "FreeCashAd", "freecash.watch", {-120, 100}, {200, 76}, ui::kSuccess, ref, [](GameManager& g) { g.FreeCashAd(); });
  opButton(vbox, "WatchVideoFunc", "common.close", {120, 100}, {200, 76}, ui::kPanelLight, ref,
           [](GameManager& g) { g.WatchVideoFunc(); });
  gm.WatchVideoDialoge = &video;

  buildResultPanels(canvas, gm, ref);
}

void buildRateUs(Object& canvas, Ref<GameManager> ref) {
  sl::Engine& e = canvas.engine();
  Object& host = e.create("RateUs", &canvas);
  auto& rate = host.add<RateUs>();
  rate.storeAppPage = gameplayStoreAppPage();
  Object& back = ui::backdrop(host, "MainPanel", ui::kBackdrop);
  Object& box = ui::panel(back, "Panel", {0, 0}, {620, 400}, ui::kPanel);
  ui::label(box, "Title", "rate.question", {0, -140}, {560, 60}, 40, ui::kAccent);
  Ref<RateUs> rr(&rate);
  for (int i = 0; i < 5; ++i) {
    Object& s = ui::button(box, "Stars" + std::to_string(i), "", {-200.0f + 100.0f * static_cast<float>(i), -30.0f},
                           {86, 86}, ui::kAccent);
    s.get<sl::Image>()->setPicture(rate.FilledStar);
    s.get<sl::Button>()->addOnClick([rr, i] {
      if (rr) rr->Rate(i + 1);
    });
    rate.Stars.emplace_back(s.get<sl::Button>());
  }
  // Whichever way the player leaves, the completion bookkeeping goes on.
  auto closeAnd = [rr, ref](auto op) {
    return [rr, ref, op] {
      if (rr) op(*rr);
      if (rr) rr->Close();
      // Opened from the pause menu, leaving it completes nothing.
      if (ref && !ref->isPause) ref->CloseRate();
    };
  };
  Object& submit = ui::button(box, "SubmitButton", "rate.submit", {0, 90}, {300, 76}, ui::kSuccess);
  submit.get<sl::Button>()->addOnClick(closeAnd([](RateUs& r) { r.Submit(); }));
  Object& thanks = ui::button(box, "ThanksButton", "rate.thanks", {0, 90}, {300, 76}, ui::kSecondary);
  thanks.get<sl::Button>()->addOnClick(closeAnd([](RateUs& r) { r.Thanks(); }));
  thanks.setActive(false);
  Object& close = ui::button(box, "Close", "rate.later", {0, 165}, {200, 54}, ui::kPanelLight);
  close.get<sl::Button>()->addOnClick(closeAnd([](RateUs&) {}));
  rate.SubmitButton = &submit;
  rate.ThanksButton = &thanks;
  rate.MainPanel = &back;
  back.setActive(false);
}

void buildOpening(Object& canvas, GameManager& gm) {
  sl::Engine& e = canvas.engine();
  // The opening's end hands the run over; this holder stays shown so the
  // hand-over it owns is never dropped.
  Object& opening = e.create("Opening", &canvas);
  auto& starter = opening.add<StartAnimation>();
  Object& fade = ui::image(canvas, "FadeScreen", "", {0, 0}, sl::Canvas::kReferenceSize, {0, 0, 0, 1});
  auto& clip = fade.add<sl::Clip>();
  Ref<StartAnimation> sref(&starter);
  // The hand-over follows the opening's end by its own 0.3 s, as the ghost
  // starts at that end: a longer fade before it would give the ghost a head
  // start of its length. The fade hides the cut to the chase camera.
  clip.add("open").alpha("", 1.0f, 0.0f, 0.0f, 0.3f).event(0.0f, [sref] {
    if (sref) sref->StartGame();
  });
  clip.setPlayOnShow(true);
  fade.setActive(false);
  gm.FadeScreen = &fade;
}

}  // namespace

// A dimmed screen over the course (the pause menu, a result panel, a
// dialog) is a menu: left alone a while it drops to a menu's frame rate.
// Driving never does.
// The hit test is asked again only when something was switched on or off or
// the scene's shape changed, and every half second for fades: asked every
// frame it cost a headless driving frame a tenth of its time.
class MenusRestWhenLeftAlone : public sl::Component {
 public:
  static constexpr int kRecheckFrames = 30;
  void lateUpdate() override {
    const sl::Engine& e = engine();
    const uint64_t structure = e.structureRevision();
    const uint64_t activation = e.activationRevision();
    if (structure == structure_ && activation == activation_ && ++sinceCheck_ < kRecheckFrames) return;
    structure_ = structure;
    activation_ = activation;
    sinceCheck_ = 0;
    const sl::UiSystem* ui = sl::UiSystem::find(engine());
    const int fps = ui && ui::dimmedAt(*ui, sl::Canvas::kReferenceSize * 0.5f) ? kMenuIdleFps : 0;
    if (sl::screen::idleFrameRate() != fps) sl::screen::setIdleFrameRate(fps);
  }

 private:
  uint64_t structure_ = ~uint64_t{0};
  uint64_t activation_ = ~uint64_t{0};
  int sinceCheck_ = 0;
};

void buildGamePlay(sl::Engine& e) {
  Object& root = e.create("GameManager");
  auto& gm = root.add<GameManager>();
  Ref<GameManager> ref(&gm);

  buildWorld(e, gm);
  buildGamePlayContent(e, gm);

  Object& canvas = ui::canvas(e, "Canvas");
  PauseSettings& options = buildPauseSettings(canvas);
  RaceSplits& race = buildHud(canvas, gm, ref);
  buildDrivingControls(canvas, gm, ref, options);
  buildPanels(canvas, gm, ref);
  buildSplitTable(gm, race);
  buildPausePanel(canvas, gm, ref, options);
  buildRateUs(canvas, ref);
  buildOpening(canvas, gm);
  buildInstructionPanel(canvas);
  gm.loading = &buildLoadingScreen(canvas, "loading", true);
  canvas.add<MenusRestWhenLeftAlone>();
  // Over the course only when the ad policy opens them.
  buildFullscreenPromo(e);
  buildVideoPromo(e);
}

}  // namespace game
