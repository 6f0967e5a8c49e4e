/*
 * Fills the settings panel and the language panel with controls, then attaches the component that
 * runs each: GameSettingsManager for the settings, SetLanguage for the list. makeDialog and
 * titleBand reuse a box or title the screen already built, so the same builders serve ready-made
 * and empty panels. Positions are measured from the box centre with y growing downwards, so the
 * top edge is at minus half the height. Controls are created first, then handed to the component,
 * and the click handlers are connected last.
 */
#include "game/shell/settings_dialog.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/platform/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/shell/game_settings_manager.h"
#include "game/shell/set_language.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

// Connects a button to a member function without parameters; handlers that need an index, such as
// SetControls, use their own lambda. The Ref is tested on each click, so an empty one makes the
// click do nothing.
template <class C>
void onClick(sl::Object& buttonObj, C* target, void (C::*op)()) {
  sl::Ref<C> ref(target);
  buttonObj.get<sl::Button>()->addOnClick([ref, op] {
    if (ref) (ref.get()->*op)();
  });
}

void hideOnClick(sl::Object& buttonObj, sl::Object& what) {
  sl::Ref<sl::Object> ref(&what);
  buttonObj.get<sl::Button>()->addOnClick([ref] {
    if (ref) ref->setActive(false);
  });
}

void caption(sl::Object& box, const std::string& name, const std::string& key, glm::vec2 pos) {
  sl::Object& o = ui::text(box, name, key, pos, {230, 50}, 26, ui::kTextDim);
  o.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
}

}  // namespace

// Safe to call on a host that is already a dialog: an existing Image keeps its colour, and an
// existing "Box" is returned as it is, with width and height ignored. Callers that lay out by size
// must therefore read it back from the box.
sl::Object& makeDialog(sl::Object& host, float width, float height) {
  sl::RectTransform::of(host).setSize(sl::Canvas::kReferenceSize);
  if (!host.get<sl::Image>()) host.add<sl::Image>().setColor({0.02f, 0.03f, 0.08f, 0.62f});
  if (sl::Object* box = host.findChild("Box")) return *box;
  sl::Object& box = ui::panel(host, "Box", {0, 0}, {width, height}, ui::kPanel);
  // First among the siblings, so what the host already holds is drawn over the box.
  box.setSiblingIndex(0);
  return box;
}

namespace {

// A box built here gets the same title band as the screens' own dialogs; a
// box the screen built keeps its band, and its title gets the key.
void titleBand(sl::Object& box, const std::string& key) {
  if (sl::Object* title = box.findChild("Title")) {
    ui::localize(*title, key);
    return;
  }
  // The band is 80 high and its centre lies 40 below the top edge, so it touches that edge: in a
  // 600 high box it is centred at -260 and covers -300 to -220.
  const glm::vec2 size = sl::RectTransform::of(box).size();
  ui::panel(box, "Band", {0, -size.y * 0.5f + 40.0f}, {size.x, 80}, ui::kSecondary);
  ui::text(box, "Title", key, {0, -size.y * 0.5f + 40.0f}, {size.x - 40.0f, 70}, 40, ui::kText);
}

}  // namespace

void buildSettingsDialoge(sl::Object& settingDialoge, sl::AudioSource* clickSound, sl::AudioSource* gameMusic,
                          std::function<void()> back) {
  sl::Object& box = makeDialog(settingDialoge, 760, 600);
  titleBand(box, "settings.title");
  // A screen that built its own close button keeps its action, and back is then not used.
  if (!box.findChild("SettingFuncBack")) {
    const glm::vec2 size = sl::RectTransform::of(box).size();
    // The centre is 35 in from the top right corner: (345, -265) in a 760 by 600 box.
    sl::Object& close = ui::iconButton(box, "SettingFuncBack", "ui/close", {size.x * 0.5f - 35.0f, -size.y * 0.5f + 35.0f},
                                       50, ui::kDanger);
    if (back) {
      close.get<sl::Button>()->addOnClick(back);
    } else {
      hideOnClick(close, settingDialoge);
    }
  }

  // Rows: an icon and a caption on the left, the control on the right.
  const float ix = -335, cx = -180, rx = 130;
  // An empty icon name means there is no picture for the row, and the letters "Aa" stand in its
  // place. The name prefixes both child objects, so it must differ from row to row.
  auto row = [&](const char* name, const char* icon, const char* key, float y) {
    if (*icon == '\0') {
      ui::label(box, std::string(name) + "Icon", "Aa", {ix, y}, {44, 40}, 24, ui::kTextDim);
    } else {
      ui::image(box, std::string(name) + "Icon", icon, {ix, y}, {38, 38}, ui::kTextDim);
    }
    caption(box, std::string(name) + "Caption", key, {cx, y});
  };
  row("Sound", "ui/sound", "settings.sound", -170);
  sl::Object& click = ui::slider(box, "ClickSlider", {rx, -170}, {400, 20});
  row("Music", "ui/music", "settings.music", -112);
  sl::Object& music = ui::slider(box, "GameMusicSlider", {rx, -112}, {400, 20});

  row("Graphics", "ui/gear", "settings.graphics", -50);
  sl::Object& left = ui::iconButton(box, "leftGfxButton", "ui/arrow-left", {rx - 165, -50}, 54, ui::kSecondary);
  ui::panel(box, "GfxValue", {rx, -50}, {220, 52}, ui::kTrack);
  sl::Object& gfx = ui::label(box, "gfxText", "", {rx, -50}, {220, 52}, 28, ui::kText);
  sl::Object& right = ui::iconButton(box, "rightGfxButton", "ui/arrow-right", {rx + 165, -50}, 54, ui::kSecondary);

  // Adaptive resolution: ON lets the 3D view's sharpness give way when
  // frames run late.
  row("Adaptive", "ui/check", "settings.adaptive", 12);
  sl::Object& adaptive = ui::button(box, "AdaptiveResolutionButton", "", {rx, 12}, {220, 50}, ui::kSecondary);
  // Both captions fill the same button; GameSettingsManager gets a reference to each as adaptiveOn
  // and adaptiveOff, so it can tell them apart.
  sl::Object& adaptiveOn = ui::text(adaptive, "On", "pause.on", {0, 0}, {220, 50}, 24, ui::kText);
  sl::Object& adaptiveOff = ui::text(adaptive, "Off", "pause.off", {0, 0}, {220, 50}, 24, ui::kText);

  row("Controls", "ui/wheel", "settings.controls", 88);
  const char* icons[] = {"ui/buttons", "ui/wheel", "ui/tilt"};
  const char* names[] = {"settings.controls.buttons", "settings.controls.wheel", "settings.controls.tilt"};
  std::vector<sl::Ref<sl::Object>> glows;
  std::vector<sl::Object*> modeButtons;
  for (int i = 0; i < 3; ++i) {
    // The buttons are centred at x -10, 130 and 270; at 128 wide that leaves a gap of 12 between
    // them.
    const glm::vec2 pos{rx - 140.0f + 140.0f * static_cast<float>(i), 88.0f};
    sl::Object& b = ui::button(box, "SetControls" + std::to_string(i), "", pos, {128, 92}, ui::kPanelLight);
    // The highlight is the button's first child: it recolours the face
    // while the icon and caption stay on top.
    sl::Object& glow = ui::image(b, "controlsGlow" + std::to_string(i), "ui/round", {0, 0}, {128, 92}, ui::kPrimary);
    glow.setActive(false);
    // The index in glows is the number the button passes to SetControls, so the icons, names and
    // glows must keep one order.
    glows.emplace_back(&glow);
    ui::image(b, "Icon", icons[i], {0, -13}, {42, 42}, ui::kText);
    ui::text(b, "Text", names[i], {0, 28}, {124, 28}, 17, ui::kText);
    modeButtons.push_back(&b);
  }

  row("Language", "", "settings.language", 172);
  sl::Object& langButton = ui::button(box, "LanguageButton", "", {rx, 172}, {280, 54}, ui::kSecondary);
  // The label is created first because localize needs an object that has a Label, or a "Text"
  // child, to carry the key.
  ui::localize(ui::label(langButton, "Text", "", {0, 0}, {280, 54}, 24, ui::kText), "languageName");

  sl::Object& cancel = ui::button(box, "CancelSettings", "", {-140, 248}, {240, 62}, ui::kPanelLight);
  ui::localize(cancel, "settings.cancel");
  sl::Object& save = ui::button(box, "SaveSettings", "", {140, 248}, {240, 62}, ui::kSuccess);
  ui::localize(save, "settings.save");

  // The language list sits over the panel, behind the language button.
  sl::Object& languages = sl::RectTransform::create(settingDialoge, "LanguagePanel", {0, 0}, sl::Canvas::kReferenceSize);
  // With an empty done, confirming just hides the list and returns to the settings under it.
  buildLanguagePanel(languages, {}, true);
  {
    sl::Ref<sl::Object> ref(&languages);
    langButton.get<sl::Button>()->addOnClick([ref] {
      if (ref) ref->setActive(true);
    });
  }

  auto& gsm = settingDialoge.add<GameSettingsManager>();
  gsm.ClickSlider = click.get<sl::Slider>();
  gsm.GameMusicSlider = music.get<sl::Slider>();
  gsm.ClickSoundAudioSource = clickSound;
  gsm.GameMusicAudioSource = gameMusic;
  gsm.leftGfxButton = left.get<sl::Button>();
  gsm.rightGfxButton = right.get<sl::Button>();
  gsm.gfxText = gfx.get<sl::Label>();
  gsm.adaptiveOn = &adaptiveOn;
  gsm.adaptiveOff = &adaptiveOff;
  gsm.controlsGlow = glows;

  sl::Ref<GameSettingsManager> ref(&gsm);
  // The new value is dropped from the call; the manager holds the slider itself through
  // ClickSlider.
  click.get<sl::Slider>()->addOnValueChanged([ref](float) {
    if (ref) ref->ClickSoundChange();
  });
  music.get<sl::Slider>()->addOnValueChanged([ref](float) {
    if (ref) ref->GameMusicSoundChange();
  });
  onClick(left, &gsm, &GameSettingsManager::SetGfxLeft);
  onClick(adaptive, &gsm, &GameSettingsManager::ToggleAdaptiveResolution);
  onClick(right, &gsm, &GameSettingsManager::SetGfxRight);
  for (int i = 0; i < 3; ++i) {
    modeButtons[static_cast<size_t>(i)]->get<sl::Button>()->addOnClick([ref, i] {
      if (ref) ref->SetControls(i);
    });
  }
  onClick(save, &gsm, &GameSettingsManager::SaveSettings);
  onClick(cancel, &gsm, &GameSettingsManager::CancelSettings);
}

// Builds from the languages Localization reports, in that order, so an entry's index is also the
// index SetLanguage stores. Reordering that list changes what an already stored index means.
void buildLanguagePanel(sl::Object& panel, std::function<void()> done, bool closable) {
  sl::Localization& loc = sl::Localization::of(panel.engine());
  const std::vector<std::string>& names = loc.languages();
  // At least 1, because the row height is divided by it below; with no languages the box still
  // gets room for one row.
  const size_t n = std::max<size_t>(names.size(), 1);
  sl::Object& box = makeDialog(panel, 700, 280.0f + 62.0f * static_cast<float>(n));
  titleBand(box, "language.title");
  const glm::vec2 size = sl::RectTransform::of(box).size();
  const float top = -size.y * 0.5f;

  // The screen's own done button, when it built one, becomes the confirm
  // button: the choice must be stored before the panel goes.
  sl::Object* ok = box.findChild("AfterLanguageselect");
  if (ok && ok->get<sl::Button>()) {
    // Drops the screen's own action, which would otherwise run beside the confirm handler added
    // below.
    ok->get<sl::Button>()->clearActions();
  } else {
    ok = &ui::button(box, "SaveNewSelectedLanguage", "", {0, size.y * 0.5f - 52.0f}, {260, 64}, ui::kSuccess);
  }
  ui::localize(*ok, "language.ok");

  // The entries fill the room between the title band and the confirm button.
  const float okTop = ok->localPosition().y - sl::RectTransform::of(*ok).size().y * 0.5f;
  // The entries start 90 below the top, 10 clear of an 80 high title band, and end 12 above the
  // confirm button.
  const float first = top + 90.0f, room = okTop - 12.0f - first;
  // A box made here always has room for full 62 high rows; a screen's own box may not. With a 500
  // high box, the button made here and 8 languages, room is 314 and each row 39.25, of which 8 is
  // gap.
  const float rowH = std::min(62.0f, room / static_cast<float>(n));
  std::vector<sl::Ref<sl::Object>> ticks;
  std::vector<sl::Object*> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    const glm::vec2 pos{0.0f, first + rowH * (static_cast<float>(i) + 0.5f)};
    // Each entry reads in its own language, whatever the current one is.
    sl::Object& entry = ui::button(box, "ChangeLanguage" + std::to_string(i), loc.nativeName(names[i]), pos,
                                   {420, rowH - 8.0f}, ui::kPanelLight);
    sl::Object& tick = ui::image(entry, "Ticks" + std::to_string(i), "ui/check", {175, 0}, {34, 34}, ui::kSuccess);
    tick.setActive(false);
    ticks.emplace_back(&tick);
    entries.push_back(&entry);
  }

  auto& list = panel.add<SetLanguage>();
  // SetLanguage::awake checks the stored index against Languages, so the list has to be filled
  // before awake runs; with an empty one no language is applied.
  list.Languages = names;
  list.Ticks = ticks;
  sl::Ref<SetLanguage> ref(&list);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int id = static_cast<int>(i);
    entries[i]->get<sl::Button>()->addOnClick([ref, id] {
      if (ref) ref->ChangeLanguage(id);
    });
  }
  sl::Ref<sl::Object> panelRef(&panel);
  ok->get<sl::Button>()->addOnClick([ref, panelRef, done] {
    // Saving comes before done, which may hide the panel or move on to another screen.
    if (ref) ref->SaveNewSelectedLanguage();
    if (done) {
      done();
    } else if (panelRef) {
      panelRef->setActive(false);
    }
  });
  if (closable) {
    sl::Object& close = ui::iconButton(box, "CloseLanguage", "ui/close", {size.x * 0.5f - 35.0f, top + 35.0f}, 50,
                                       ui::kDanger);
    hideOnClick(close, panel);
  }
}

}  // namespace game
