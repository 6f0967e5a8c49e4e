/*
 * Builds the level list screen in a single pass: it reads the settings, creates the widgets, and
 * then adds the LevelSelection controller and gives it references to them. Clicks need that
 * controller, so while the widgets are made each button is paired with a controller method, and
 * the pairs are connected once the controller exists. MissionTexts sits on the same object as the
 * controller and refills its mission list when the language changes. Click handlers hold sl::Ref
 * handles and test them before use. The hints, the settings dialog's contents and the page dots
 * come last because they attach to finished widgets or to the controller.
 */
#include "game/scenes/level_selection_scene.h"

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/platform/localization.h"
#include "engine/store/store_system.h"
#include "engine/tween/clip.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/courses/course_catalogue.h"
#include "game/levels/bubble_fast.h"
#include "game/levels/level_selection.h"
#include "game/levels/page_dots.h"
#include "game/levels/typing1.h"
#include "game/scenes/promo_panels.h"
#include "game/shell/level_tutorial.h"
#include "game/shell/loading_manager.h"
#include "game/shell/profile_dialog.h"
#include "game/shell/rate_us_dialog.h"
#include "game/shell/settings_dialog.h"
#include "game/shell/ui_kit.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

constexpr const char* kSettingsFile = "level_list.json";

// The missions in the player's language ("mission.N" where the tables have
// it, the course's own text otherwise), filled again after a language switch
// so the next description typed is in the new language.
class MissionTexts : public sl::Component {
 public:
  // Must be set before the first fill(); while it is empty, fill() returns early and the list
  // stays as it was.
  sl::Ref<LevelSelection> levels;

  // Compares revision numbers, so a frame without a language switch costs one comparison. fill()
  // stores the new revision, which makes the retyping below happen once per switch. If the
  // controller is gone, fill() returns before storing it and the next update tries again.
  void update() override {
    if (sl::Localization::of(engine()).revision() == revision_) return;
    fill();
    LevelSelection* ls = levels.get();
    // The stored level counts from 1 and the list from 0, so level 3 reads entry 2. The range
    // check below keeps a stored 0, or a number beyond the list, from indexing outside it.
    const int n = sl::prefs().getInt(keys::Level);
    if (ls && ls->MissionDescription && n >= 1 && n <= static_cast<int>(ls->ObjectivesOfMission.size())) {
      ls->MissionDescription->Typer(ls->ObjectivesOfMission[static_cast<size_t>(n - 1)], 0.0f);
    }
  }

  // Rebuilds the whole list with exactly kLevelCount entries. A level with neither a translation
  // nor a course gets an empty string instead of being skipped, so entry i always belongs to level
  // i + 1.
  void fill() {
    LevelSelection* ls = levels.get();
    if (!ls) return;
    const sl::Localization& loc = sl::Localization::of(engine());
    revision_ = loc.revision();
    const CourseCatalogue& courses = CourseCatalogue::shared();
    ls->ObjectivesOfMission.clear();
    for (int i = 0; i < LevelSelection::kLevelCount; ++i) {
      const std::string key = "mission." + std::to_string(i + 1);
      // The catalogue is indexed from 0 while the text keys count from 1: i = 0 pairs course 0
      // with "mission.1". A null course is allowed and is handled in the next line.
      const CourseDesc* c = courses.info(i);
      ls->ObjectivesOfMission.push_back(loc.hasKey(key) ? loc.text(key) : c ? c->mission : std::string());
    }
  }

 private:
  // The starting value does not matter for the first text, because the builder calls fill() itself
  // and that stores the current revision.
  uint64_t revision_ = 0;
};

// The screen's own settings; each falls back on its own when missing.
struct ListSettings {
  // Handed to the Typing1 component of the mission text. Values from the file are accepted from 0
  // up to, but not including, 1.
  float letterPause = 0.03f;
  std::string privacyPolicy = "https://stuntline.example/privacy.html";
  std::string developerPage = "https://stuntline.example/store/developer?id=Stuntline+Team";
  // Goes to the rate-us dialog, while the two addresses above go to the controller.
  std::string storeAppPage = "https://stuntline.example/store/details?id=";
};

// Starts from the defaults and overwrites a field when the file holds a usable value for it. If
// the file cannot be loaded, the defaults are returned as they are.
ListSettings readSettings() {
  ListSettings s;
  std::optional<nlohmann::json> j = sl::Assets::loadJson(kSettingsFile);
  if (!j) return s;
  // Makes a new reader for each field, so r.ok() speaks for that field alone and one bad entry
  // does not cause the following ones to be rejected.
  auto text = [&](const char* field, std::string& out) {
    sl::JsonReader r(*j, kSettingsFile);
    std::string v = r.string(field);
    if (r.ok() && !v.empty()) {
      out = v;
    } else {
      // Two failures end here: the field was read but is empty, which needs a message of its own,
      // or the reader failed and supplies the message. In both cases out keeps its default.
      sl::log::error(r.ok() ? std::string(kSettingsFile) + ": " + field + " is empty; using the default" : r.error());
    }
  };
  sl::JsonReader r(*j, kSettingsFile);
  const float pause = r.number("letterPause");
  // Zero passes and 1.0 does not. With 1.0 in the file, the pause stays at 0.03 and the error is
  // logged.
  if (r.ok() && pause >= 0.0f && pause < 1.0f) {
    s.letterPause = pause;
  } else {
    sl::log::error(r.ok() ? std::string(kSettingsFile) + ": letterPause out of range; using the default" : r.error());
  }
  text("privacyPolicy", s.privacyPolicy);
  text("developerPage", s.developerPage);
  text("storeAppPage", s.storeAppPage);
  return s;
}

// A button that plays the click and then calls the controller.
void bind(sl::Object& buttonObj, const sl::Ref<LevelSelection>& ls, const sl::Ref<sl::AudioSource>& click,
          void (LevelSelection::*op)()) {
  // The object must already have a Button, since the result of get is used unchecked. The lambda
  // copies both refs because the parameters refer to locals of buildLevelSelection, which are gone
  // by the time somebody clicks.
  buttonObj.get<sl::Button>()->addOnClick([ls, click, op] {
    if (click) click->play();
    if (ls) (ls.get()->*op)();
  });
}

// One level button: normal face, frontier face, lock overlay, star holder
// (children 0 to 3, in that order), in its locked state.
sl::Object& levelButton(sl::Object& page, int n, glm::vec2 pos) {
  const glm::vec2 size{156, 184};
  // The object name counts from 0 and the printed number from 1: level 1 is "LevelBtns0".
  sl::Object& b = sl::RectTransform::create(page, "LevelBtns" + std::to_string(n - 1), pos, size);
  b.add<sl::Button>();
  const std::string number = std::to_string(n);

  // Creation order decides the child index, so an additional child has to go after the star holder
  // or the four indices shift.
  sl::Object& normal = ui::panel(b, "Normal", {0, 0}, size, ui::kPanelLight);
  ui::label(normal, "Number", number, {0, -18}, {140, 90}, 64, ui::kText);

  sl::Object& frontier = ui::panel(b, "Frontier", {0, 0}, size, ui::kPrimary);
  ui::label(frontier, "Number", number, {0, -18}, {140, 90}, 64, ui::kText);
  ui::text(frontier, "Next", "levels.next", {0, -72}, {140, 30}, 18, ui::kBackdrop);
  // Just the frontier face is switched off. The normal face stays active, because the lock panel
  // created later has the same size and covers it.
  frontier.setActive(false);

  sl::Object& lock = ui::panel(b, "Lock", {0, 0}, size, {0.09f, 0.12f, 0.20f, 1.0f});
  ui::label(lock, "Number", number, {0, -60}, {140, 40}, 26, {1, 1, 1, 0.3f});
  ui::image(lock, "LockIcon", "ui/lock", {0, -4}, {64, 64}, ui::kTextDim);

  sl::Object& holder = sl::RectTransform::create(b, "StarHolder", {0, 58}, {140, 44});
  for (int k = 0; k < 3; ++k) {
    // The slots sit at x = -44, 0 and 44, and being 40 wide they leave gaps of 4. The bright star
    // is a child of its dim outline, so switching the star on or off leaves the outline in place.
    sl::Object& slot = ui::image(holder, "Slot" + std::to_string(k), "ui/star-empty",
                                 {-44.0f + 44.0f * static_cast<float>(k), 0.0f}, {40, 40}, {1, 1, 1, 0.35f});
    sl::Object& star = ui::image(slot, "Star", "ui/star", {0, 0}, {40, 40}, ui::kAccent);
    star.setActive(false);
  }

  b.add<BubbleFast>().setEnabled(false);
  return b;
}

sl::Object& smallButton(sl::Object& parent, const std::string& name, const std::string& icon, const std::string& key,
                        glm::vec2 pos) {
  // The caption is a child of the button, so it moves and hides with it. Its offset of +40 puts it
  // below the icon, as y grows downward on this screen.
  sl::Object& b = ui::iconButton(parent, name, icon, pos, 54, ui::kPanelLight);
  ui::text(b, "Caption", key, {0, 40}, {100, 22}, 14, ui::kTextDim);
  return b;
}

// A dialog box's text lines.
void dialogTexts(sl::Object& box, const std::string& titleKey, const std::string& textKey, float top) {
  // The message is centred 62 below the title: the lock dialog passes -52, which puts its message
  // at 10.
  ui::text(box, "Title", titleKey, {0, top}, {560, 56}, 38, ui::kAccent);
  ui::text(box, "Message", textKey, {0, top + 62}, {560, 70}, 24, ui::kText);
}

}  // namespace

void buildLevelSelection(sl::Engine& engine) {
  const ListSettings settings = readSettings();
  // Positions are offsets from the parent's centre with y growing downward, so the header at -318
  // is at the top and the small buttons at 290 are at the bottom. Children made later go over
  // earlier ones, which makes the order of the blocks below matter.
  sl::Object& canvas = ui::canvas(engine, "Canvas");

  // Backdrop: a deep night blue with two soft lights.
  ui::image(canvas, "Background", "", {0, 0}, sl::Canvas::kReferenceSize, {0.06f, 0.09f, 0.16f, 1.0f});
  ui::image(canvas, "GlowLeft", "ui/glow", {-470, -120}, {900, 900}, {0.22f, 0.55f, 0.95f, 0.22f});
  ui::image(canvas, "GlowRight", "ui/glow", {520, 300}, {900, 700}, {0.98f, 0.62f, 0.10f, 0.14f});

  sl::Object& click = engine.create("ClickSound", &canvas);
  auto& clickSound = click.add<sl::AudioSource>("click");
  sl::Object& musicObj = engine.create("GameMusic", &canvas);
  auto& music = musicObj.add<sl::AudioSource>("music", true);
  music.setPlayOnEnable(true);
  // One handle to the click sound, copied into each button handler made by this function.
  sl::Ref<sl::AudioSource> clickRef(&clickSound);

  // The controller's object comes first in the tree but gets its component
  // last, once every widget it opens with is in place.
  sl::Object& host = engine.create("LevelSelection", &canvas);
  // Holds button and method pairs until the controller exists. A button passed to later() does
  // nothing until the loop near the end binds it, so calls to later() must come before that loop.
  std::vector<std::pair<sl::Object*, void (LevelSelection::*)()>> bindings;
  auto later = [&](sl::Object& b, void (LevelSelection::*op)()) {
    bindings.emplace_back(&b, op);
    return &b;
  };

  // Top bar.
  ui::panel(canvas, "Header", {0, -318}, {1320, 88}, ui::kPanel);
  later(ui::iconButton(canvas, "Back", "ui/arrow-left", {-588, -318}, 62, ui::kSecondary), &LevelSelection::Back);
  buildProfileDisplay(canvas, {-410, -318});
  ui::text(canvas, "Title", "levels.title", {0, -318}, {440, 60}, 40, ui::kAccent);
  ui::panel(canvas, "CashPill", {440, -318}, {230, 56}, ui::kTrack);
  ui::image(canvas, "CashIcon", "ui/coin", {352, -318}, {40, 40}, ui::kAccent);
  sl::Object& cash = ui::label(canvas, "LevelCashText", "0", {455, -318}, {170, 50}, 30, ui::kText);
  // Right alignment fixes the right edge at 455 + 85 = 540, so a longer amount grows left towards
  // the coin instead of out of the pill.
  cash.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleRight);
  later(ui::iconButton(canvas, "WatchVideoFuncShow", "ui/cash", {592, -318}, 60, ui::kSuccess),
        &LevelSelection::WatchVideoFuncShow);

  // The pages of level buttons.
  sl::Object& pages = sl::RectTransform::create(canvas, "Chapters", {0, -92}, {1000, 270});
  // These handles go to the controller, while the raw pointers in buttonObjs hold the same buttons
  // in the same order for attaching clicks further down.
  std::vector<sl::Ref<sl::Object>> chapters, buttons;
  std::vector<sl::Object*> buttonObjs;
  for (int p = 0; p < LevelSelection::kPageCount; ++p) {
    // Each page starts at x = 2000, so its left edge is at 1500, well outside the 1000 wide area.
    // This function brings none of them into view.
    sl::Object& page = sl::RectTransform::create(pages, "chapters" + std::to_string(p), {2000, 0}, {1000, 270});
    ui::text(page, "ChapterTitle", "levels.chapter" + std::to_string(p + 1), {0, -116}, {600, 40}, 28, ui::kTextDim);
    for (int j = 0; j < LevelSelection::kLevelsPerPage; ++j) {
      // Numbers run on across pages: the first button of the second page gets kLevelsPerPage + 1.
      const int n = p * LevelSelection::kLevelsPerPage + j + 1;
      // The start of -368 centres a row of five, with j = 0 at -368 and j = 4 at 368. The step of
      // 184 leaves 28 between buttons of width 156. Another count per page needs another start
      // value.
      sl::Object& b = levelButton(page, n, {-368.0f + 184.0f * static_cast<float>(j), 22.0f});
      buttons.emplace_back(&b);
      buttonObjs.push_back(&b);
    }
    chapters.emplace_back(&page);
  }
  sl::Object& left = ui::iconButton(canvas, "Leftbtn", "ui/arrow-left", {-572, -70}, 86, ui::kSecondary);
  sl::Object& right = ui::iconButton(canvas, "rightbtn", "ui/arrow-right", {572, -70}, 86, ui::kSecondary);
  later(left, &LevelSelection::LeftFun);
  later(right, &LevelSelection::RightFun);
  sl::Object& dotRow = sl::RectTransform::create(canvas, "PageDots", {0, 58}, {200, 20});
  std::vector<sl::Ref<sl::Object>> dots;
  for (int p = 0; p < LevelSelection::kPageCount; ++p) {
    // Centred for six dots, running from -75 to 75 in steps of 30; a different page count shifts
    // the row off centre.
    dots.emplace_back(&ui::dot(dotRow, "Dot" + std::to_string(p), {-75.0f + 30.0f * static_cast<float>(p), 0.0f}, 12,
                               ui::kPanelLight));
  }

  // The chosen level: its mission, and the frontier's time and stars.
  sl::Object& info = ui::panel(canvas, "LevelInfo", {-150, 172}, {920, 160}, ui::kPanel);
  sl::Object& missionCaption = ui::text(info, "MissionCaption", "levels.mission", {-190, -54}, {500, 32}, 22, ui::kAccent);
  missionCaption.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  sl::Object& mission = ui::label(info, "MissionDescription", "", {-130, 16}, {620, 96}, 24, ui::kText);
  mission.get<sl::Label>()->setAlignment(sl::TextAlign::UpperLeft);
  // The label starts empty, and its text arrives through this component when Typer is called, as
  // MissionTexts does after a language switch.
  auto& typer = mission.add<Typing1>();
  typer.letterPause = settings.letterPause;
  ui::image(info, "Divider", "ui/round", {222, 0}, {4, 124}, ui::kPanelLight);
  ui::text(info, "BestTimeCaption", "levels.besttime", {300, -50}, {160, 30}, 20, ui::kTextDim);
  sl::Object& time = ui::label(info, "bestTimetxt", "", {300, -8}, {160, 52}, 38, ui::kText);
  std::vector<sl::Ref<sl::Object>> infoStars;
  for (int k = 0; k < 3; ++k) {
    // Gives x = 246, 300 and 354, which centres the stars under the best time at x = 300.
    const glm::vec2 pos{246.0f + 54.0f * static_cast<float>(k), 44.0f};
    ui::image(info, "StarSlot" + std::to_string(k), "ui/star-empty", pos, {46, 46}, {1, 1, 1, 0.35f});
    sl::Object& star = ui::image(info, "Stars" + std::to_string(k), "ui/star", pos, {46, 46}, ui::kAccent);
    star.setActive(false);
    // Pushed from left to right, so the index in the controller's Stars matches the position on
    // screen.
    infoStars.emplace_back(&star);
  }
  // Watch the chosen level's best run: the panel's full height, for a thumb.
  sl::Object& watchBest = ui::button(info, "WatchBest", "", {418, 0}, {76, 136}, ui::kSecondary);
  ui::image(watchBest, "Icon", "ui/play", {0, -34}, {36, 36}, ui::kText);
  // Which level's run: the list may show another page than the chosen level's.
  ui::label(watchBest, "WatchLevel", "", {0, 6}, {72, 36}, 28, ui::kText);
  ui::text(watchBest, "Text", "levels.watch", {0, 44}, {72, 26}, 15, ui::kText);
  // Starts hidden, and the controller receives the object as WatchBtn. Its click can still be
  // bound below, since binding goes through the pointer.
  watchBest.setActive(false);
  later(watchBest, &LevelSelection::WatchBest);

  sl::Object& play = ui::button(canvas, "Playbtn", "", {472, 172}, {290, 150}, ui::kPrimary);
  ui::image(play, "Icon", "ui/play", {-100, 0}, {60, 60}, ui::kText);
  ui::text(play, "Text", "levels.play", {34, 0}, {210, 80}, 40, ui::kText);
  later(play, &LevelSelection::Playbtn);

  // Small buttons along the bottom.
  const float by = 290;
  later(smallButton(canvas, "SettingFunc", "ui/gear", "levels.settings", {-586, by}), &LevelSelection::SettingFunc);
  later(smallButton(canvas, "RateUsDialoge", "ui/star", "levels.rate", {-486, by}), &LevelSelection::RateUsDialoge);
  later(smallButton(canvas, "MoreApp", "ui/more", "levels.more", {-386, by}), &LevelSelection::MoreApp);
  later(smallButton(canvas, "PrivacyPolicyOpen", "ui/lock", "levels.privacy", {-286, by}),
        &LevelSelection::PrivacyPolicyOpen);
  later(smallButton(canvas, "ShowLeaderBoard", "ui/podium", "levels.leaderboard", {-186, by}),
        &LevelSelection::ShowLeaderBoard);
  later(smallButton(canvas, "ShowAchievement", "ui/trophy", "levels.achievements", {-86, by}),
        &LevelSelection::ShowAchievement);

  // The maker's other apps right of the small buttons, a small looping
  // promo video in the corner, the fullscreen window and video over the
  // whole scene.
  buildSmallPromoPanel(canvas, {160, by + 2});
  buildVideoPromo(engine, &canvas, {530, by + 8});
  buildFullscreenPromo(engine);

  // Dialogs, over everything else.
  sl::Object& lockDialog = sl::RectTransform::create(canvas, "LockDialoge", {0, 0}, sl::Canvas::kReferenceSize);
  // The outer object covers the screen and is the one to show or hide; makeDialog returns the box
  // inside it that takes the contents.
  sl::Object& lockBox = makeDialog(lockDialog, 600, 340);
  ui::image(lockBox, "LockIcon", "ui/lock", {0, -118}, {64, 64}, ui::kAccent);
  dialogTexts(lockBox, "lock.title", "lock.text", -52);
  later(ui::button(lockBox, "LockOk", "", {0, 112}, {220, 72}, ui::kPrimary), &LevelSelection::LockOk);
  // The lookup result is used unchecked, so this name must stay equal to the one given to the
  // button in the line above.
  ui::localize(*lockBox.findChild("LockOk"), "common.ok");
  lockDialog.setActive(false);

  sl::Object& watch = sl::RectTransform::create(canvas, "WatchVideo", {0, 0}, sl::Canvas::kReferenceSize);
  sl::Object& watchBox = makeDialog(watch, 620, 360);
  ui::image(watchBox, "CashIcon", "ui/cash", {0, -124}, {80, 80}, ui::kSuccess);
  dialogTexts(watchBox, "freecash.title", "freecash.text", -56);
  sl::Object& watchBtn = ui::button(watchBox, "FreeCashAd", "", {0, 118}, {280, 76}, ui::kSuccess);
  ui::localize(watchBtn, "freecash.watch");
  later(watchBtn, &LevelSelection::FreeCashAd);
  // Closing goes to WatchVideoFunc, while the cash button in the top bar opens through
  // WatchVideoFuncShow.
  later(ui::iconButton(watchBox, "WatchVideoFunc", "ui/close", {272, -142}, 56, ui::kDanger),
        &LevelSelection::WatchVideoFunc);
  watch.setActive(false);

  sl::Object& privacy = sl::RectTransform::create(canvas, "PrivacyPolicy", {0, 0}, sl::Canvas::kReferenceSize);
  sl::Object& privacyBox = makeDialog(privacy, 680, 380);
  dialogTexts(privacyBox, "privacy.title", "privacy.text", -130);
  sl::Object& visit = ui::button(privacyBox, "VisitWeb", "", {-150, 120}, {260, 72}, ui::kSecondary);
  ui::localize(visit, "privacy.read");
  later(visit, &LevelSelection::VisitWeb);
  sl::Object& accept = ui::button(privacyBox, "AcceptFunc", "", {150, 120}, {260, 72}, ui::kSuccess);
  ui::localize(accept, "privacy.accept");
  later(accept, &LevelSelection::AcceptFunc);
  privacy.setActive(false);

  // Created empty to claim its place among the dialogs. Its contents need the controller's handle
  // and are added at the end by buildSettingsDialoge.
  sl::Object& settingDialog = sl::RectTransform::create(canvas, "SettingDialoge", {0, 0}, sl::Canvas::kReferenceSize);
  settingDialog.setActive(false);

  buildRateUsDialog(canvas, settings.storeAppPage);

  // Created after the dialogs so that it lies over them. The lookups below are used unchecked and
  // depend on the child names that buildLoadingScreen gives.
  sl::Object& loading = buildLoadingScreen(canvas, "Loading", true);
  ui::localize(*loading.findChild("LoadingTitle"), "loading.title");
  ui::localize(*loading.findChild("Loadingimage"), "loading.wait");
  ui::localize(*loading.findChild("LoadButton"), "loading.continue");

  // The controller, wired to its widgets.
  auto& ls = host.add<LevelSelection>();
  sl::Ref<LevelSelection> ref(&ls);
  ls.Stars = infoStars;
  const CourseCatalogue& courses = CourseCatalogue::shared();
  for (int i = 0; i < LevelSelection::kLevelCount; ++i) {
    const CourseDesc* c = courses.info(i);
    // A missing course still adds an entry, 0, so that index i keeps meaning level i + 1.
    ls.BestTimes.push_back(c ? c->bestTime : 0.0f);
  }
  auto& missions = host.add<MissionTexts>();
  // Has to come before fill(), which does nothing without a controller. Filling here gives the
  // controller its missions before any update runs.
  missions.levels = ref;
  missions.fill();
  ls.bestTimetxt = time.get<sl::Label>();
  ls.SettingDialoge = &settingDialog;
  ls.PrivacyPolicy = &privacy;
  ls.WatchVideo = &watch;
  ls.Loading = &loading;
  ls.LevelBtns = buttons;
  ls.chapters = chapters;
  ls.MissionDescription = &typer;
  ls.LockDialoge = &lockDialog;
  ls.WatchBtn = &watchBest;
  ls.LevelCashText = cash.get<sl::Label>();
  ls.Leftbtn = left.get<sl::Button>();
  ls.rightbtn = right.get<sl::Button>();
  ls.ClickSound = &clickSound;
  ls.GameMusic = &music;
  ls.privacyPolicyUrl = settings.privacyPolicy;
  ls.developerPageUrl = settings.developerPage;

  // The controller now exists, so the collected buttons can be given their handlers.
  for (auto& [b, op] : bindings) bind(*b, ref, clickRef, op);
  for (size_t i = 0; i < buttonObjs.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    // Level buttons cannot go through bind, whose methods take no argument. Each handler captures
    // its own copy of n, so the button at index 0 calls LevelNo(1).
    buttonObjs[i]->get<sl::Button>()->addOnClick([ref, clickRef, n] {
      if (clickRef) clickRef->play();
      if (ref) ref->LevelNo(n);
    });
  }
  // First-time hints: a hand over level 1's button, then one over play.
  auto hand = [](sl::Object& parent, const std::string& name, glm::vec2 at) -> sl::Object& {
    sl::Object& h = ui::image(parent, name, "ui/hand", at, {96, 96}, ui::kText);
    auto& clip = h.add<sl::Clip>();
    // The tap position is 6 to the left of and 16 above the rest position: the hand on level 1
    // moves from (34, 84) to (28, 68).
    const glm::vec3 rest(at, 0.0f), tap(at.x - 6.0f, at.y - 16.0f, 0.0f);
    // Two moves of 0.4 each, there and back. The second ends where the first begins, so the loop
    // repeats without a jump.
    clip.add("tap")
        .moveLocal("", rest, tap, 0.0f, 0.4f, sl::Ease::SineInOut)
        .moveLocal("", tap, rest, 0.4f, 0.4f, sl::Ease::SineInOut)
        .loop()
        .realTime();
    // Lets the play hand, which starts hidden, begin its motion when it is shown.
    clip.setPlayOnShow(true);
    return h;
  };
  auto& hints = engine.create("LevelTutorial", &canvas).add<LevelTutorial>();
  // Parented to the button, so the hand travels with the page while that is moved. This needs at
  // least one level button to exist.
  hints.LevelbtnHand = &hand(*buttonObjs[0], "LevelbtnHand", {34, 84});
  sl::Object& playHand = hand(play, "PlaybtnHand", {80, 44});
  playHand.setActive(false);
  hints.PlaybtnHand = &playHand;
  sl::Ref<LevelTutorial> hintsRef(&hints);
  // A second handler beside the one that calls LevelNo(1), so the hint reacts to the tap without
  // replacing the level choice.
  buttonObjs[0]->get<sl::Button>()->addOnClick([hintsRef] {
    if (hintsRef) hintsRef->LevelBtnClick();
  });
  play.get<sl::Button>()->addOnClick([hintsRef] {
    if (hintsRef) hintsRef->PlayBtnClick();
  });

  // Fills the empty dialog created earlier. The callback plays the click itself because the button
  // using it is made by the settings builder and does not pass through bind.
  buildSettingsDialoge(settingDialog, &clickSound, &music, [ref, clickRef] {
    if (clickRef) clickRef->play();
    if (ref) ref->SettingFuncBack();
  });

  // Added last because it needs the controller's handle as well as the dots, which are in page
  // order.
  auto& pageDots = dotRow.add<PageDots>();
  pageDots.levels = ref;
  pageDots.dots = dots;
}

}  // namespace game
