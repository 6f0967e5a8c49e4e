/*
 * Builds the pause menu with its options, the free cash offer and the privacy dialog. The widgets
 * hold no logic: each handler forwards to the level manager or to PauseSettings, which also
 * receives refs to the widgets it has to update. buildPauseSettings must run first, since
 * buildPausePanel fills in the component it returns. The level manager's music and level-failed
 * panel should be in place before buildPausePanel, which reads both. The dialogs are created
 * hidden and handed over for others to show.
 */
#include "game/scenes/gameplay_pause.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"
#include "game/shell/settings_dialog.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;
using sl::Ref;

constexpr const char* kUrlsFile = "urls.json";

// The values here stay in force for each field that the file does not supply as non-empty text.
struct PauseUrls {
  std::string developerPage = "https://stuntline.example/store/dev?id=Stuntline+Team";
  std::string privacyPolicy = "https://stuntline.example/privacy.html";
};

PauseUrls readUrls() {
  PauseUrls u;
  std::optional<nlohmann::json> j = sl::Assets::loadJson(kUrlsFile);
  // A file that does not load is no error here: both defaults are used.
  if (!j) return u;
  auto text = [&](const char* field, std::string& out) {
    // Each field gets a reader of its own, so an error in the first does not make ok() false for
    // the second.
    sl::JsonReader r(*j, kUrlsFile);
    std::string v = r.string(field);
    if (r.ok() && !v.empty()) {
      out = v;
    } else {
      // A readable but empty field has no reader error to report, so the message is put together
      // here.
      sl::log::error(r.ok() ? std::string(kUrlsFile) + ": " + field + " is empty; using the default" : r.error());
    }
  };
  text("pauseDeveloperPage", u.developerPage);
  text("privacyPolicy", u.privacyPolicy);
  return u;
}

// Two overloads, told apart by the type of the ref, let the panels bind a button to either target
// in the same way. The ref is copied into the handler and tested at each click, so an empty one
// makes the click do nothing.
template <class Op>
void onClick(Object& b, Ref<PauseSettings> ps, Op op) {
  b.get<sl::Button>()->addOnClick([ps, op] {
    if (ps) op(*ps);
  });
}

template <class Op>
void onClick(Object& b, Ref<GameManager> gm, Op op) {
  b.get<sl::Button>()->addOnClick([gm, op] {
    if (gm) op(*gm);
  });
}

// The box is 200 wide around pos and the text is aligned left, so captions placed at x = -30 all
// start at -130, just right of the divider at -140.
sl::Label& caption(Object& box, const std::string& name, const std::string& key, glm::vec2 pos) {
  Object& o = ui::text(box, name, key, pos, {200, 44}, 24, ui::kTextDim);
  auto* l = o.get<sl::Label>();
  l->setAlignment(sl::TextAlign::MiddleLeft);
  return *l;
}

// A small green tick in a button's top-right corner: the choice in effect.
Object& mark(Object& button, const std::string& name, glm::vec2 buttonSize) {
  // Placed 8 units in from the corner but 30 wide, so it juts out by 7 on both sides. On a 136 by
  // 92 button its centre is at (60, -38).
  Object& m = ui::image(button, name, "ui/circle", {buttonSize.x / 2 - 8, -buttonSize.y / 2 + 8}, {30, 30},
                        ui::kSuccess);
  ui::image(m, "Tick", "ui/check", {0, 0}, {20, 20}, ui::kText);
  // Hidden until the choice it stands for is in effect; the menu is built without knowing which
  // one that is.
  m.setActive(false);
  return m;
}

void controlModes(Object& box, PauseSettings& ps, Ref<PauseSettings> ref, float y) {
  caption(box, "ControlsCaption", "pause.controls", {-30, y});
  // The index ties everything together: it picks the caption and the icon, gives the mark its
  // place in controlsButtons and is the argument of SetControls. 0 is buttons, 1 is wheel and 2 is
  // tilt, so the arrays must keep the same order.
  const char* keys[] = {"settings.controls.buttons", "settings.controls.wheel", "settings.controls.tilt"};
  const glm::vec2 size{136, 92};
  for (int i = 0; i < 3; ++i) {
    // Centres fall at 190, 340 and 490; with buttons 136 wide that leaves gaps of 14.
    const float x = 190.0f + 150.0f * static_cast<float>(i);
    Object& b = ui::button(box, "SetControls" + std::to_string(i), "", {x, y}, size, ui::kPanelLight);
    const char* icons[] = {"ui/buttons", "ui/wheel", "ui/tilt"};
    ui::image(b, "Icon", icons[i], {0, -12}, {46, 46}, ui::kText);
    ui::text(b, "Caption", keys[i], {0, 28}, {size.x - 8, 28}, 18, ui::kTextDim);
    // Appended in loop order to a list that is not cleared first, so building the panel twice
    // would shift the marks against their indexes.
    ps.controlsButtons.emplace_back(&mark(b, "controlsButtons" + std::to_string(i), size));
    onClick(b, ref, [i](PauseSettings& p) { p.SetControls(i); });
  }
}

// A layout button: its mark first, then its on and off pictures.
Object& layoutButton(Object& box, const std::string& name, bool right, glm::vec2 pos, Ref<Object>& on,
                     Ref<Object>& off) {
  const glm::vec2 size{200, 70};
  Object& b = ui::button(box, name, "", pos, size, ui::kPanelLight);
  mark(b, "Mark", size);
  const char* icon = right ? "ui/arrow-right" : "ui/arrow-left";
  const char* key = right ? "pause.right" : "pause.left";
  // Makes two pictures of the same size on top of each other, the accented one for the chosen
  // state and the dim one for the other. Swapping which is active changes the look without
  // recolouring anything.
  for (int k = 0; k < 2; ++k) {
    const bool lit = k == 0;
    const glm::vec4 color = lit ? ui::kAccent : ui::kTextDim;
    Object& pic = sl::RectTransform::create(b, lit ? (right ? "RightHandOn" : "LeftHandOn") : (right ? "RightHandOff" : "LeftHandOff"),
                                            {0, 0}, size);
    ui::image(pic, "Icon", icon, {-60, 0}, {34, 34}, color);
    sl::Object& t = ui::text(pic, "Caption", key, {24, 0}, {130, 40}, 24, color);
    t.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
    (lit ? on : off) = &pic;
    // The dim picture starts visible, so neither layout looks chosen until the settings say so.
    pic.setActive(!lit);
  }
  return b;
}

void layoutRow(Object& box, PauseSettings& ps, Ref<PauseSettings> ref, float y) {
  caption(box, "LayoutCaption", "pause.layout", {-30, y});
  // The on and off refs are output parameters: layoutButton fills in these fields of ps.
  Object& left = layoutButton(box, "LeftHandButton", false, {230, y}, ps.LeftHandOn, ps.LeftHandOff);
  Object& right = layoutButton(box, "RightHandButton", true, {450, y}, ps.RightHandOn, ps.RightHandOff);
  ps.LeftHandButton = &left;
  ps.RightHandButton = &right;
  onClick(left, ref, [](PauseSettings& p) { p.LeftSideSelect(); });
  onClick(right, ref, [](PauseSettings& p) { p.RightSideSelect(); });
}

void sensitivityRow(Object& box, PauseSettings& ps, Ref<PauseSettings> ref, float y) {
  caption(box, "SensitivityCaption", "pause.sensitivity", {-30, y});
  // Despite their names these are the minus and plus buttons of the sensitivity bar, not the
  // arrows used for driving.
  Object& down = ui::button(box, "SteerLeft", "-", {160, y}, {64, 64}, ui::kSecondary);
  Object& up = ui::button(box, "SteerRight", "+", {500, y}, {64, 64}, ui::kSecondary);
  ui::panel(box, "SteeringTrack", {330, y}, {240, 28}, ui::kTrack);
  // 234 by 22 inside a track of 240 by 28 leaves a rim of 3 on every side.
  Object& fill = ui::image(box, "SteeringFill", "ui/bar", {330, y}, {234, 22}, ui::kPrimary);
  auto* img = fill.get<sl::Image>();
  img->setFillMethod(sl::FillMethod::Horizontal);
  // A starting value only: 0.2 of 234 shows about 47 units of the bar until PauseSettings sets
  // another amount.
  img->setFillAmount(0.2f);
  ps.SteeringFill = img;
  // The decrease button starts off; the stored value and the first increase step turn it on.
  down.get<sl::Button>()->setInteractable(false);
  ps.SteerLeft = down.get<sl::Button>();
  ps.SteerRight = up.get<sl::Button>();
  // Press and release are passed on separately instead of as one click, so PauseSettings can tell
  // how long a button is held.
  down.get<sl::Button>()->addOnPress([ref] {
    if (ref) ref->SteerLeftDown();
  });
  down.get<sl::Button>()->addOnRelease([ref] {
    if (ref) ref->SteerLeftUp();
  });
  up.get<sl::Button>()->addOnPress([ref] {
    if (ref) ref->SteerRightDown();
  });
  up.get<sl::Button>()->addOnRelease([ref] {
    if (ref) ref->SteerRightUp();
  });
}

void graphicsRow(Object& box, PauseSettings& ps, Ref<PauseSettings> ref, float y) {
  caption(box, "GraphicsCaption", "settings.graphics", {-30, y});
  Object& left = ui::iconButton(box, "leftGfxButton", "ui/arrow-left", {160, y}, 62, ui::kSecondary);
  Object& right = ui::iconButton(box, "rightGfxButton", "ui/arrow-right", {500, y}, 62, ui::kSecondary);
  ui::panel(box, "GfxBack", {330, y}, {240, 56}, ui::kTrack);
  // The quality names are the game's fixed texts, not translated.
  Object& text = ui::label(box, "gfxText", "", {330, y}, {230, 50}, 28, ui::kText);
  ps.leftGfxButton = left.get<sl::Button>();
  ps.rightGfxButton = right.get<sl::Button>();
  ps.gfxText = text.get<sl::Label>();
  onClick(left, ref, [](PauseSettings& p) { p.SetGfxLeft(); });
  onClick(right, ref, [](PauseSettings& p) { p.SetGfxRight(); });
}

void musicRow(Object& box, PauseSettings& ps, Ref<PauseSettings> ref, float y) {
  caption(box, "MusicCaption", "settings.music", {-30, y});
  // The on and off buttons share one place, so just one of them may be active at a time.
  Object& on = ui::button(box, "SoundOn", "", {330, y}, {240, 64}, ui::kSuccess);
  ui::image(on, "Icon", "ui/music", {-70, 0}, {40, 40}, ui::kText);
  ui::text(on, "Text", "pause.on", {20, 0}, {120, 50}, 28, ui::kText);
  Object& off = ui::button(box, "SoundOff", "", {330, y}, {240, 64}, ui::kPanelLight);
  ui::image(off, "Icon", "ui/music", {-70, 0}, {40, 40}, ui::kTextDim);
  ui::text(off, "Text", "pause.off", {20, 0}, {120, 50}, 28, ui::kTextDim);
  // The music is shown as on until PauseSettings puts the stored state in place.
  off.setActive(false);
  ps.SoundOn = &on;
  ps.SoundOff = &off;
  // The switch shows the music's state; pressing it turns it the other way.
  onClick(on, ref, [](PauseSettings& p) { p.SoundMakeOff(); });
  onClick(off, ref, [](PauseSettings& p) { p.SoundMakeOn(); });
}

// Sizes follow from the pill's width: at 360 the coin is centred at -150 and the number runs from
// -120 to 160, which leaves 20 free at the right end. The label goes out through the last
// parameter so that its owner can update the amount; the text starts as 0.
Object& cashPill(Object& parent, const std::string& labelName, glm::vec2 pos, glm::vec2 size, Ref<sl::Label>& out) {
  Object& pill = ui::panel(parent, labelName + "Pill", pos, size, ui::kTrack);
  ui::image(pill, "Icon", "ui/coin", {-size.x / 2 + 30, 0}, {36, 36}, ui::kAccent);
  Object& l = ui::label(pill, labelName, "0", {20, 0}, {size.x - 80, size.y - 8}, 30, ui::kText);
  l.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleRight);
  out = l.get<sl::Label>();
  return pill;
}

Object& smallButton(Object& parent, const std::string& name, const std::string& icon, const std::string& key,
                    glm::vec2 pos) {
  Object& b = ui::iconButton(parent, name, icon, pos, 54, ui::kPanelLight);
  // The button is 54 high, so it ends 27 below its centre; the caption, 22 high around 40, starts
  // at 29 and stays just under it.
  ui::text(b, "Caption", key, {0, 40}, {110, 22}, 14, ui::kTextDim);
  return b;
}

void offerPanel(Object& canvas, PauseSettings& ps, Ref<PauseSettings> ref) {
  Object& watch = sl::RectTransform::create(canvas, "WatchVideo", {0, 0}, sl::Canvas::kReferenceSize);
  Object& box = makeDialog(watch, 620, 400);
  ui::image(box, "CashIcon", "ui/cash", {0, -140}, {80, 80}, ui::kSuccess);
  ui::text(box, "Title", "freecash.title", {0, -76}, {560, 56}, 38, ui::kAccent);
  ui::text(box, "Message", "pause.freecash.text", {0, -20}, {560, 50}, 24, ui::kText);
  cashPill(box, "shopearn", {0, 50}, {300, 56}, ps.shopearn);
  Object& watchBtn = ui::button(box, "FreeCashAd", "freecash.watch", {0, 136}, {280, 76}, ui::kSuccess);
  onClick(watchBtn, ref, [](PauseSettings& p) { p.FreeCashAd(); });
  // With a size of 56 at (272, -162), the close button keeps 10 units from the right and top edges
  // of the 620 by 400 dialog.
  Object& close = ui::iconButton(box, "WatchVideoFunc", "ui/close", {272, -162}, 56, ui::kDanger);
  onClick(close, ref, [](PauseSettings& p) { p.WatchVideoFunc(); });
  // Only hidden, not destroyed, so it can be shown again; ps keeps the ref needed for that.
  watch.setActive(false);
  ps.WatchVideo = &watch;
}

void privacyPanel(Object& canvas, PauseSettings& ps, Ref<PauseSettings> ref) {
  Object& privacy = sl::RectTransform::create(canvas, "PrivacyPolicy", {0, 0}, sl::Canvas::kReferenceSize);
  Object& box = makeDialog(privacy, 680, 380);
  ui::text(box, "Title", "privacy.title", {0, -130}, {560, 56}, 38, ui::kAccent);
  ui::text(box, "Message", "privacy.text", {0, -50}, {580, 90}, 24, ui::kText);
  Object& visit = ui::button(box, "VisitWeb", "privacy.read", {-150, 120}, {260, 72}, ui::kSecondary);
  onClick(visit, ref, [](PauseSettings& p) { p.VisitWeb(); });
  // There is no close button in this dialog, so accepting is the way out that it offers.
  Object& accept = ui::button(box, "AcceptFunc", "privacy.accept", {150, 120}, {260, 72}, ui::kSuccess);
  onClick(accept, ref, [](PauseSettings& p) { p.AcceptFunc(); });
  privacy.setActive(false);
  ps.PrivacyPolicy = &privacy;
}

}  // namespace

PauseSettings& buildPauseSettings(Object& canvas) {
  // The component sits on an object of its own under the canvas, not inside the pause panel, so
  // hiding that panel does not switch it off.
  Object& host = canvas.engine().create("PauseSettings", &canvas);
  auto& ps = host.add<PauseSettings>();
  const PauseUrls urls = readUrls();
  ps.developerPageUrl = urls.developerPage;
  ps.privacyPolicyUrl = urls.privacyPolicy;
  return ps;
}

void buildPausePanel(Object& canvas, GameManager& gm, Ref<GameManager> gmRef, PauseSettings& ps) {
  Ref<PauseSettings> ref(&ps);
  Object& pause = ui::panel(canvas, "PauseDialoge", {0, 0}, sl::Canvas::kReferenceSize, ui::kBackdrop);
  Object& box = ui::panel(pause, "Panel", {0, 0}, {1180, 650}, ui::kPanel);
  ui::text(box, "Title", "pause.title", {0, -282}, {600, 60}, 44, ui::kAccent);

  // Left: the way on, the balance and the offers.
  const float lx = -370;
  Object& resume = ui::button(box, "ResumeFun", "pause.resume", {lx, -180}, {360, 76}, ui::kSuccess);
  // Resume, restart and the way back to the garage belong to the level manager; the remaining
  // buttons of this panel go to PauseSettings.
  onClick(resume, gmRef, [](GameManager& g) { g.ResumeFun(); });
  Object& restart = ui::button(box, "RestartFun", "pause.restart", {lx, -92}, {360, 76}, ui::kPrimary);
  onClick(restart, gmRef, [](GameManager& g) { g.RestartFun(); });
  Object& home = ui::button(box, "MenuFun", "pause.garage", {lx, -4}, {360, 76}, ui::kSecondary);
  onClick(home, gmRef, [](GameManager& g) { g.MenuFun(); });
  cashPill(box, "GamePlayCashText", {lx, 88}, {360, 60}, ps.GamePlayCashText);
  Object& offer = ui::button(box, "WatchVideoFuncShow", "", {lx, 168}, {360, 62}, ui::kAccent);
  ui::image(offer, "Icon", "ui/cash", {-140, 0}, {44, 44}, ui::kBackdrop);
  ui::text(offer, "Text", "pause.freecash", {24, 0}, {260, 50}, 26, ui::kBackdrop);
  onClick(offer, ref, [](PauseSettings& p) { p.WatchVideoFuncShow(); });
  // The three small buttons share this row, 120 apart; their captions end at 303, inside the
  // panel's lower edge at 325.
  const float by = 252;
  onClick(smallButton(box, "RateUsDialoge", "ui/star", "levels.rate", {lx - 120, by}), ref,
          [](PauseSettings& p) { p.RateUsDialoge(); });
  onClick(smallButton(box, "MoreApp", "ui/more", "levels.more", {lx, by}), ref, [](PauseSettings& p) { p.MoreApp(); });
  onClick(smallButton(box, "PrivacyPolicyOpen", "ui/lock", "levels.privacy", {lx + 120, by}), ref,
          [](PauseSettings& p) { p.PrivacyPolicyOpen(); });

  // Right: the options, each applied and stored as it changes.
  ui::image(box, "Divider", "ui/round", {-140, 20}, {4, 520}, ui::kPanelLight);
  // Each row gets only its centre height and places its own parts, so moving a row means changing
  // one number here.
  controlModes(box, ps, ref, -186);
  layoutRow(box, ps, ref, -76);
  sensitivityRow(box, ps, ref, 20);
  graphicsRow(box, ps, ref, 112);
  musicRow(box, ps, ref, 204);

  pause.setActive(false);
  gm.PauseDialoge = &pause;
  // Without music in the level the source is null, so users of it must check. It is read once,
  // here, and music assigned to gm later would not reach ps.
  ps.GameMusicSource = gm.GameMusic ? &gm.GameMusic->object() : nullptr;

  // Both dialogs hang under the canvas beside the pause panel, so each can be shown or hidden
  // without touching it.
  offerPanel(canvas, ps, ref);
  privacyPanel(canvas, ps, ref);

  // The balance on the level-failed panel too.
  if (Object* failed = gm.LevelFailed ? gm.LevelFailed->findChild("Panel") : nullptr) {
    // This adds to a panel built elsewhere, found by the child name "Panel"; renaming that child
    // would end in the error below.
    cashPill(*failed, "FaileEarntext", {0, 176}, {260, 48}, ps.FaileEarntext);
  } else {
    // The rest of the menu still works in this case, but ps.FaileEarntext is not set here.
    sl::log::error("Pause menu: no level-failed panel for the balance");
  }
}

}  // namespace game
