/*
 * Builds the two panels that end a run, with the stars, confetti, coin flight and splits table
 * that go with them. Everything is made up front and hidden; showing an object later is what
 * starts its clip and sounds, so no builder here plays anything. The builders hand their widgets
 * over by storing pointers in GameManager, starFxController and RaceSplits, which outside code
 * then fills and shows. Clicks go the other way, through opButton to an operation of the manager.
 * buildResultPanels must run before buildSplitTable, which hangs its table on the level-complete
 * backdrop.
 */
#include "game/scenes/gameplay_results.h"

#include <cstdint>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/tween/clip.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/race_splits.h"
#include "game/gameplay/star_fx_controller.h"
#include "game/gameplay/start_components.h"
#include "game/gameplay/unlock_mechanizm.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;
using sl::Ref;

// As long as the box's 0.5 s opening spring in resultDialog; keep the two in step if either
// changes.
constexpr float kStarDelay = 0.5f;
// The pair must move together: the 780 wide box centred at -215 ends at x 175, and the 440 wide
// table centred at 410 begins at 190, leaving a gap of 15.
constexpr float kCompleteX = -215.0f;
constexpr float kSplitsX = 410.0f;

sl::Label& textLabel(Object& parent, const std::string& name, const std::string& text, glm::vec2 pos, glm::vec2 size,
                     int fontSize, glm::vec4 color, sl::TextAlign align = sl::TextAlign::MiddleCenter) {
  auto* l = ui::label(parent, name, text, pos, size, fontSize, color).get<sl::Label>();
  l->setAlignment(align);
  return *l;
}

// A counter label with its ticking sound, silent until its count runs.
sl::Label& counter(Object& parent, const std::string& name, glm::vec2 pos, int fontSize, glm::vec4 color) {
  sl::Label& l = textLabel(parent, name, "0", pos, {220, 48}, fontSize, color, sl::TextAlign::MiddleRight);
  auto& tick = l.object().add<sl::AudioSource>("tick", true);
  // Play-on-enable with the component switched off means that enabling it is what starts the tick.
  // It sits on the label's own object, so code holding only the Label pointer can reach it.
  tick.setPlayOnEnable(true);
  tick.setEnabled(false);
  return l;
}

// Backdrop fading in, the box springing up to size.
Object& resultDialog(Object& canvas, const std::string& name, glm::vec2 size) {
  // The backdrop is the object to show and hide; the box is its child named "Panel". The clip
  // below and both callers find the box by that name, so renaming it breaks them.
  Object& back = ui::backdrop(canvas, name, ui::kBackdrop);
  back.setActive(false);
  Object& box = ui::panel(back, "Panel", {0, 0}, size, ui::kPanel);
  // Y grows downwards, so minus half the height is the top edge: a 660 high box gets its rim at
  // -324, inset by 12 at each side.
  ui::panel(box, "Rim", {0, -size.y / 2 + 6}, {size.x - 24, 8}, ui::kPanelLight);
  auto& clip = back.add<sl::Clip>();
  // The empty path targets the backdrop itself, whose fade ends at 0.25 s while the box is still
  // springing until 0.5 s.
  clip.add("open")
      .alpha("", 0.0f, 1.0f, 0.0f, 0.25f)
      .scale("Panel", glm::vec3(0.6f), glm::vec3(1.0f), 0.0f, 0.5f, sl::Ease::Spring);
  clip.setPlayOnShow(true);
  return back;
}

void resultButtons(Object& box, float y, Ref<GameManager> ref) {
  // Centres 180 apart with 164 wide buttons leave gaps of 16; the trio spans -262 to 262, which
  // fits the narrower 660 wide failed box too.
  opButton(box, "RestartFunGameOver", "result.retry", {-180, y}, {164, 62}, ui::kPrimary, ref,
           [](GameManager& g) { g.RestartFunGameOver(); });
  opButton(box, "MenuFunGameOver", "result.garage", {0, y}, {164, 62}, ui::kSecondary, ref,
           [](GameManager& g) { g.MenuFunGameOver(); });
  opButton(box, "LevelFunc", "result.levels", {180, y}, {164, 62}, ui::kSecondary, ref, [](GameManager& g) { g.LevelFunc(); });
}

// A row: caption on the left, counter on the right.
sl::Label& row(Object& box, const std::string& name, const std::string& caption, float y, glm::vec4 back,
               glm::vec4 captionColor, int fontSize) {
  // The bar takes the suffixed name, so the plain name belongs to the counter alone. Inside the
  // 580 wide bar the caption covers x -280 to 20 and the counter 50 to 270, so they cannot
  // overlap.
  Object& bar = ui::panel(box, name + "Row", {0, y}, {580, 46}, back);
  textLabel(bar, "Caption", caption, {-130, 0}, {300, 46}, 26, captionColor, sl::TextAlign::MiddleLeft);
  return counter(bar, name, {160, 0}, fontSize, ui::kText);
}

// Three star slots; the filled stars pop in over them one by one.
void stars(Object& box, starFxController& fx) {
  Object& row = sl::RectTransform::create(box, "Stars", {0, -165}, {420, 150});
  const float xs[3] = {-140.0f, 0.0f, 140.0f};
  const float ys[3] = {14.0f, -12.0f, 14.0f};
  const float sizes[3] = {100.0f, 132.0f, 100.0f};
  for (int i = 0; i < 3; ++i) {
    const glm::vec2 at(xs[i], ys[i]);
    const glm::vec2 size(sizes[i]);
    ui::image(row, "Slot" + std::to_string(i), "ui/star-empty", at, size, {0.35f, 0.40f, 0.55f, 1.0f});
    Object& star = sl::RectTransform::create(row, "starFX" + std::to_string(i), at, size);
    ui::image(star, "Glow", "ui/glow", {0, 0}, size * 1.9f, {1.0f, 0.84f, 0.2f, 0.55f});
    ui::image(star, "Star", "ui/star", {0, 0}, size, ui::kAccent);
    // The clip and the sound both sit on the star object, so activating that one object makes it
    // pop and ring together. The empty slot behind it is separate and stays visible.
    auto& pop = star.add<sl::Clip>();
    pop.add("pop")
        .scale("", glm::vec3(0.0f), glm::vec3(1.0f), 0.0f, 0.45f, sl::Ease::Spring)
        .alpha("Glow", 0.9f, 0.35f, 0.0f, 0.6f, sl::Ease::QuadOut)
        .scale("Glow", glm::vec3(0.4f), glm::vec3(1.0f), 0.0f, 0.6f, sl::Ease::QuadOut);
    pop.setPlayOnShow(true);
    auto& ding = star.add<sl::AudioSource>("star");
    ding.setPlayOnEnable(true);
    star.setActive(false);
    // Pushed left, middle, right, so an index in starFX is also the slot's position.
    fx.starFX.emplace_back(&star);
  }
}

// Deterministic scatter for the confetti.
struct Scatter {
  // The fixed seed restarts with each Scatter, so the draws repeat from one panel to the next. The
  // unsigned multiply and add wrap at 32 bits by definition, which the generator relies on.
  uint32_t s = 0x2545f491u;
  float next() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random in this kind of generator, and divides the remaining
    // 24 by 2 to the 24th. A float holds 24 bits exactly, so the result is at least 0 and never
    // reaches 1.
    return static_cast<float>((s >> 8) & 0xFFFFFF) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// Paper falling either side of the panel for as long as it is shown.
void confetti(Object& back) {
  Object& fall = sl::RectTransform::create(back, "Confetti", {0, 0}, sl::Canvas::kReferenceSize);
  // The confetti is created after the box, so it must be moved to the first place among its
  // siblings to be drawn behind it.
  fall.setSiblingIndex(0);
  const glm::vec4 colours[] = {ui::kAccent, ui::kSecondary, ui::kSuccess, ui::kDanger, ui::kPrimary, ui::kText};
  auto& clip = fall.add<sl::Clip>();
  // One looping track carries all the pieces. Starts run up to 1.4 s and falls up to 2.5 s, so the
  // last piece may land as late as 3.9 s.
  auto& line = clip.add("fall").loop();
  Scatter rng;
  constexpr int kPieces = 28;
  for (int i = 0; i < kPieces; ++i) {
    const std::string name = "Piece" + std::to_string(i);
    // In the margins beside the panel, where the paper shows.
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    const float x = side * rng.range(410.0f, 630.0f);
    const glm::vec2 size(rng.range(9.0f, 16.0f), rng.range(14.0f, 24.0f));
    // The 6 is the number of entries in colours and must change with it.
    ui::image(fall, name, "ui/round", {x, -400}, size, colours[i % 6]);
    const float start = rng.range(0.0f, 1.4f);
    const float length = rng.range(1.8f, 2.5f);
    const float drift = rng.range(-90.0f, 90.0f);
    line.moveLocal(name, {x, -400, 0}, {x + drift, 400, 0}, start, length, sl::Ease::Linear);
  }
  clip.setPlayOnShow(true);
}

// Coins streaming from the total to the balance while it counts up; the
// effect hides itself at the end of its flight and each step shows it again.
Object& coinStream(Object& box, glm::vec2 from, glm::vec2 to) {
  Object& fx = sl::RectTransform::create(box, "coinEffect", {0, 0}, {10, 10});
  auto& off = fx.add<AnimOff>();
  auto& clip = fx.add<sl::Clip>();
  auto& fly = clip.add("fly");
  constexpr int kCoins = 5;
  for (int i = 0; i < kCoins; ++i) {
    const std::string name = "Coin" + std::to_string(i);
    // Spreads the starting points sideways: for coins 0 to 4 the offsets are 0, 30, -60, 0 and
    // -30. All of them still end at the same target.
    const float bend = (i % 2 == 0 ? -1.0f : 1.0f) * 30.0f * static_cast<float>(i % 3);
    ui::image(fx, name, "ui/coin", from, {34, 34}, ui::kAccent);
    const float start = 0.09f * static_cast<float>(i);
    fly.moveLocal(name, {from.x + bend, from.y, 0}, {to.x, to.y, 0}, start, 0.45f, sl::Ease::QuadIn)
        .scale(name, glm::vec3(1.2f), glm::vec3(0.6f), start, 0.45f)
        .alpha(name, 1.0f, 0.0f, start + 0.3f, 0.15f);
  }
  Ref<AnimOff> hide(&off);
  // The last coin leaves at 0.36 s and lands at 0.81 s, so hiding at 0.85 s cuts none short. More
  // coins or a wider spacing need a later event. The Ref is tested in case the component has gone
  // by then.
  fly.event(0.85f, [hide] {
    if (hide) hide->SetFalse();
  });
  clip.setPlayOnShow(true);
  fx.setActive(false);
  return fx;
}

void buildComplete(Object& canvas, GameManager& gm, Ref<GameManager> ref) {
  Object& complete = resultDialog(canvas, "LevelComplete", {780, 660});
  confetti(complete);
  Object& box = *complete.findChild("Panel");
  // Left of centre: the splits table stands beside it.
  box.setLocalPosition({kCompleteX, 0, 0});
  textLabel(box, "Title", "result.complete", {0, -272}, {700, 60}, 46, ui::kAccent);

  auto& fx = complete.add<starFxController>();
  fx.delay = kStarDelay;
  stars(box, fx);

  gm.CoinsText_GameOver = &row(box, "CoinsText_GameOver", "result.coins", -62, ui::kPanelLight, ui::kTextDim, 30);
  gm.TimeText_GamOver = &row(box, "TimeText_GamOver", "result.timebonus", -10, ui::kPanelLight, ui::kTextDim, 30);
  ui::image(box, "Divider", "ui/round", {0, 28}, {580, 3}, ui::kTextDim);
  sl::Label& total = row(box, "ScoreText_GameOver", "result.total", 66, ui::kPanel, ui::kAccent, 38);
  // row() makes every counter in the plain text colour, so the total is recoloured afterwards.
  total.setColor(ui::kAccent);
  gm.ScoreText_GameOver = &total;

  Object& cash = ui::panel(box, "CashBar", {0, 128}, {580, 58}, ui::kTrack);
  ui::image(cash, "Icon", "ui/coin", {-258, 0}, {38, 38}, ui::kAccent);
  textLabel(cash, "Caption", "result.cash", {-150, 0}, {160, 50}, 26, ui::kTextDim, sl::TextAlign::MiddleLeft);
  gm.AnimTextEnd = &textLabel(cash, "AnimTextEnd", "", {20, 0}, {160, 50}, 26, ui::kSuccess);
  gm.TotalEarnText = &textLabel(cash, "TotalEarnText", "", {170, 0}, {200, 50}, 32, ui::kText,
                                sl::TextAlign::MiddleRight);
  // Both points are in the box's coordinates and copy the layout above: from the total's counter
  // (x 160, row y 66) to the right-hand end of the balance in the cash bar (y 128). Moving either
  // row means changing them here as well.
  gm.coinEffect = &coinStream(box, {160, 66}, {250, 128});

  opButton(box, "NextBtnFun", "result.next", {0, 208}, {320, 74}, ui::kSuccess, ref, [](GameManager& g) { g.NextBtnFun(); });
  resultButtons(box, 283, ref);
  gm.LevelComplete = &complete;
}

void buildFailed(Object& canvas, GameManager& gm, Ref<GameManager> ref) {
  Object& failed = resultDialog(canvas, "LevelFailed", {660, 460});
  auto& sting = failed.add<sl::AudioSource>("fail");
  // The dialog is already inactive when the source is added, so the sound waits until the panel is
  // shown.
  sting.setPlayOnEnable(true);
  Object& box = *failed.findChild("Panel");
  textLabel(box, "Title", "result.failed", {0, -168}, {600, 60}, 46, ui::kDanger);
  textLabel(box, "Subtitle", "result.failedtext", {0, -110}, {600, 40}, 26, ui::kTextDim);
  Object& coins = ui::panel(box, "CoinsRow", {0, -26}, {520, 76}, ui::kPanelLight);
  ui::image(coins, "Icon", "ui/coin", {-220, 0}, {48, 48}, ui::kAccent);
  textLabel(coins, "Caption", "result.coins", {-90, 0}, {180, 60}, 28, ui::kTextDim, sl::TextAlign::MiddleLeft);
  // A plain label rather than counter(), so this value has no ticking sound.
  sl::Label& value =
      textLabel(coins, "CoinsText_GameOverFail", "0", {130, 0}, {220, 60}, 40, ui::kAccent, sl::TextAlign::MiddleRight);
  gm.CoinsText_GameOverFail = &value;
  // The balance pill goes below the buttons, with room between them.
  resultButtons(box, 86, ref);
  // Must be set before buildPausePanel runs, since that adds the balance to this panel.
  gm.LevelFailed = &failed;
}

}  // namespace

Object& opButton(Object& parent, const std::string& name, const std::string& caption, glm::vec2 pos, glm::vec2 size,
                 glm::vec4 color, Ref<GameManager> gm, std::function<void(GameManager&)> op) {
  Object& b = ui::button(parent, name, caption, pos, size, color);
  // The handle is copied into the click handler and tested at each click, so a button that
  // outlives the manager does nothing.
  b.get<sl::Button>()->addOnClick([gm, op = std::move(op)] {
    if (gm) op(*gm);
  });
  return b;
}

void buildSplitTable(GameManager& gm, RaceSplits& race) {
  // Without the level-complete panel there is nothing to hang the table on, and race keeps no rows
  // and no table.
  if (!gm.LevelComplete) return;
  // Sized to the course's splits when the run starts (RaceSplits).
  Object& table = ui::panel(*gm.LevelComplete, "SplitsPanel", {kSplitsX, 0}, {440, 540}, ui::kPanel);
  // The rim, title, header and rows are all created at y 0; only their x positions and sizes are
  // settled here.
  ui::panel(table, "Rim", {0, 0}, {416, 8}, ui::kPanelLight);
  textLabel(table, "Title", "result.splits", {0, 0}, {400, 50}, 34, ui::kAccent);
  auto& clip = table.add<sl::Clip>();
  // The table is a sibling of the box, so the box's spring does not move it. Its own starts 0.1 s
  // later and ends at 0.6 s.
  clip.add("open").scale("", glm::vec3(0.6f), glm::vec3(1.0f), 0.1f, 0.5f, sl::Ease::Spring);
  clip.setPlayOnShow(true);
  // Columns: the split, this run's time, then the differences.
  constexpr float kTime = -50.0f, kGhost = 65.0f, kBest = 157.0f;
  Object& head = sl::RectTransform::create(table, "Header", {0, 0}, {416, 34});
  textLabel(head, "Time", "result.splittime", {kTime, 0}, {110, 34}, 20, ui::kTextDim, sl::TextAlign::MiddleRight);
  textLabel(head, "Ghost", "hud.ghost", {kGhost, 0}, {90, 34}, 20, ui::kTextDim, sl::TextAlign::MiddleRight);
  textLabel(head, "Best", "result.splitbest", {kBest, 0}, {84, 34}, 20, ui::kTextDim, sl::TextAlign::MiddleRight);
  for (size_t r = 0; r < RaceSplits::kRows; ++r) {
    // The last of the kRows rows is kept for the finish and gets its own caption and colour; the
    // others are numbered from 1, so row 0 reads as checkpoint 1.
    const bool last = r + 1 == RaceSplits::kRows;
    Object& bar = ui::panel(table, "Split" + std::to_string(r), {0, 0}, {416, 42}, last ? ui::kTrack : ui::kPanelLight);
    RaceSplits::Row row;
    row.row = &bar;
    sl::Object& name = ui::label(bar, "Name", "", {-152, 0}, {100, 40}, 22, ui::kTextDim);
    name.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
    ui::localize(name, last ? "hud.splitfinish" : "result.checkpoint", {std::to_string(r + 1)});
    row.name = name.get<sl::Label>();
    row.time = &textLabel(bar, "Time", "--", {kTime, 0}, {110, 40}, 24, ui::kText, sl::TextAlign::MiddleRight);
    row.ghost = &textLabel(bar, "Ghost", "--", {kGhost, 0}, {90, 40}, 22, ui::kText, sl::TextAlign::MiddleRight);
    row.best = &textLabel(bar, "Best", "--", {kBest, 0}, {84, 40}, 22, ui::kText, sl::TextAlign::MiddleRight);
    // Copies the row's pointers, not the widgets, which belong to the table. Rows are added in
    // split order, so the index in rows is the split's index.
    race.rows.push_back(row);
  }
  race.table = &table;
}

void buildResultPanels(Object& canvas, GameManager& gm, Ref<GameManager> ref) {
  buildComplete(canvas, gm, ref);
  buildFailed(canvas, gm, ref);
  // Given its own object with no parent passed, so hiding the panels does not switch it off.
  canvas.engine().create("UnlockMechanizm").add<UnlockMechanizm>();
}

}  // namespace game
