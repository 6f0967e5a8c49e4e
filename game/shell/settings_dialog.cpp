#include "game/shell/settings_dialog.h"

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

sl::Object& makeDialog(sl::Object& host, float width, float height) {
  sl::RectTransform::of(host).setSize(sl::Canvas::kReferenceSize);
  if (!host.get<sl::Image>()) host.add<sl::Image>().setColor({0.0f, 0.0f, 0.0f, 0.62f});
  sl::Object& box = ui::panel(host, "Box", {0, 0}, {width, height}, ui::kPanel);
  box.setSiblingIndex(0);
  return box;
}

void buildSettingsDialoge(sl::Object& settingDialoge, sl::AudioSource* clickSound, sl::AudioSource* gameMusic,
                          std::function<void()> back) {
  sl::Object& box = makeDialog(settingDialoge, 920, 620);
  ui::text(box, "SettingsTitle", "settings.title", {0, -262}, {600, 60}, 40, ui::kAccent);

  sl::Object& close = ui::iconButton(box, "SettingFuncBack", "ui/close", {412, -262}, 62, ui::kDanger);
  if (back) {
    close.get<sl::Button>()->addOnClick(back);
  } else {
    hideOnClick(close, settingDialoge);
  }

  // Rows: a caption on the left, the control on the right.
  const float cx = -400, rx = 110;
  caption(box, "SoundCaption", "settings.sound", {cx + 115, -175});
  ui::image(box, "SoundIcon", "ui/sound", {cx - 30, -175}, {40, 40}, ui::kTextDim);
  sl::Object& click = ui::slider(box, "ClickSlider", {rx, -175}, {440, 22});
  caption(box, "MusicCaption", "settings.music", {cx + 115, -105});
  ui::image(box, "MusicIcon", "ui/music", {cx - 30, -105}, {40, 40}, ui::kTextDim);
  sl::Object& music = ui::slider(box, "GameMusicSlider", {rx, -105}, {440, 22});

  caption(box, "GraphicsCaption", "settings.graphics", {cx + 115, -25});
  ui::image(box, "GraphicsIcon", "ui/gear", {cx - 30, -25}, {40, 40}, ui::kTextDim);
  sl::Object& left = ui::iconButton(box, "leftGfxButton", "ui/arrow-left", {rx - 190, -25}, 60, ui::kSecondary);
  ui::panel(box, "GfxValue", {rx, -25}, {260, 58}, ui::kTrack);
  sl::Object& gfx = ui::label(box, "gfxText", "", {rx, -25}, {260, 58}, 30, ui::kText);
  sl::Object& right = ui::iconButton(box, "rightGfxButton", "ui/arrow-right", {rx + 190, -25}, 60, ui::kSecondary);

  caption(box, "ControlsCaption", "settings.controls", {cx + 115, 75});
  ui::image(box, "ControlsIcon", "ui/wheel", {cx - 30, 75}, {40, 40}, ui::kTextDim);
  const char* icons[] = {"ui/pedal-gas", "ui/wheel", "ui/steer-right"};
  const char* names[] = {"settings.controls.buttons", "settings.controls.wheel", "settings.controls.tilt"};
  std::vector<sl::Ref<sl::Object>> glows;
  std::vector<sl::Object*> modeButtons;
  for (int i = 0; i < 3; ++i) {
    const glm::vec2 pos{rx - 160.0f + 160.0f * static_cast<float>(i), 75.0f};
    sl::Object& b = ui::button(box, "SetControls" + std::to_string(i), "", pos, {146, 100}, ui::kPanelLight);
    // The highlight is the button's first child: it recolours the face
    // while the icon and caption stay on top.
    sl::Object& glow = ui::image(b, "controlsGlow" + std::to_string(i), "ui/round", {0, 0}, {146, 100}, ui::kPrimary);
    glow.setActive(false);
    glows.emplace_back(&glow);
    ui::image(b, "Icon", icons[i], {0, -14}, {46, 46}, ui::kText);
    ui::text(b, "Text", names[i], {0, 30}, {140, 30}, 18, ui::kText);
    modeButtons.push_back(&b);
  }

  caption(box, "LanguageCaption", "settings.language", {cx + 115, 168});
  ui::image(box, "LanguageIcon", "ui/circle", {cx - 30, 168}, {34, 34}, ui::kTextDim);
  sl::Object& langButton = ui::button(box, "LanguageButton", "", {rx, 168}, {300, 60}, ui::kSecondary);
  ui::localize(ui::label(langButton, "Text", "", {0, 0}, {300, 60}, 26, ui::kText), "languageName");

  sl::Object& cancel = ui::button(box, "CancelSettings", "", {-160, 258}, {260, 72}, ui::kPanelLight);
  ui::localize(cancel, "settings.cancel");
  sl::Object& save = ui::button(box, "SaveSettings", "", {160, 258}, {260, 72}, ui::kSuccess);
  ui::localize(save, "settings.save");

  // The language list sits over the panel, behind the language button.
  sl::Object& languages = sl::RectTransform::create(settingDialoge, "LanguagePanel", {0, 0}, sl::Canvas::kReferenceSize);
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
  gsm.controlsGlow = glows;

  sl::Ref<GameSettingsManager> ref(&gsm);
  click.get<sl::Slider>()->addOnValueChanged([ref](float) {
    if (ref) ref->ClickSoundChange();
  });
  music.get<sl::Slider>()->addOnValueChanged([ref](float) {
    if (ref) ref->GameMusicSoundChange();
  });
  onClick(left, &gsm, &GameSettingsManager::SetGfxLeft);
  onClick(right, &gsm, &GameSettingsManager::SetGfxRight);
  for (int i = 0; i < 3; ++i) {
    modeButtons[static_cast<size_t>(i)]->get<sl::Button>()->addOnClick([ref, i] {
      if (ref) ref->SetControls(i);
    });
  }
  onClick(save, &gsm, &GameSettingsManager::SaveSettings);
  onClick(cancel, &gsm, &GameSettingsManager::CancelSettings);
}

void buildLanguagePanel(sl::Object& panel, std::function<void()> done, bool closable) {
  sl::Localization& loc = sl::Localization::of(panel.engine());
  const std::vector<std::string>& names = loc.languages();
  const float rowH = 74.0f;
  const float height = 230.0f + rowH * static_cast<float>(names.size());
  sl::Object& box = makeDialog(panel, 600, height);
  const float top = -height * 0.5f;
  ui::text(box, "LanguageTitle", "language.title", {0, top + 50}, {500, 56}, 38, ui::kAccent);

  std::vector<sl::Ref<sl::Object>> ticks;
  std::vector<sl::Object*> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    const glm::vec2 pos{0.0f, top + 125.0f + rowH * static_cast<float>(i)};
    // Each entry reads in its own language, whatever the current one is.
    sl::Object& entry =
        ui::button(box, "ChangeLanguage" + std::to_string(i), loc.nativeName(names[i]), pos, {440, 62}, ui::kPanelLight);
    sl::Object& tick = ui::image(entry, "Ticks" + std::to_string(i), "ui/check", {180, 0}, {40, 40}, ui::kSuccess);
    tick.setActive(false);
    ticks.emplace_back(&tick);
    entries.push_back(&entry);
  }
  sl::Object& ok = ui::button(box, "SaveNewSelectedLanguage", "", {0, height * 0.5f - 60.0f}, {260, 70}, ui::kSuccess);
  ui::localize(ok, "language.ok");

  auto& list = panel.add<SetLanguage>();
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
  ok.get<sl::Button>()->addOnClick([ref, panelRef, done] {
    if (ref) ref->SaveNewSelectedLanguage();
    if (done) {
      done();
    } else if (panelRef) {
      panelRef->setActive(false);
    }
  });
  if (closable) {
    sl::Object& close = ui::iconButton(box, "CloseLanguage", "ui/close", {250, top + 50}, 56, ui::kDanger);
    hideOnClick(close, panel);
  }
}

}  // namespace game
