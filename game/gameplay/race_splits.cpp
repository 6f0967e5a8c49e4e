/*
 * Measures the current run against a stored ghost run and the saved best splits. Each lateUpdate
 * first feeds the ghost's pace, then takes in the player's newly recorded frames, which yields the
 * splits and the live gap, and last draws the gap or closes the run. The split points, the run's,
 * the ghost's and the best times share one index, with the finish as the last entry. Set-up is
 * tried again each frame until the course and car exist, and done_ ends all work after a finish or
 * a failure.
 */
#include "game/gameplay/race_splits.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/ui/rect_transform.h"
#include "engine/store/store_system.h"
#include "game/courses/course_catalogue.h"
#include "game/courses/course_track.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost.h"

namespace game {
namespace {

GameManager* manager() { return GameManager::instance.get(); }

// The sign the gap shows, kept until the gap has clearly crossed over.
int signOf(float gap, int shown) {
  // A shown sign holds down to kTie, but from level a gap must reach kSigned: 0.07 keeps a "+"
  // that is already up, yet reads 0.0 if the gap was level.
  if (shown != 0 && static_cast<float>(shown) * gap >= RaceSplits::kTie) return shown;
  if (gap >= RaceSplits::kSigned) return 1;
  if (gap <= -RaceSplits::kSigned) return -1;
  // A gap that jumps straight across flips the sign from kTie on: with "+" shown, -0.07 gives -1
  // at once, while 0.04 falls back to 0.
  return shown != 0 && std::abs(gap) >= RaceSplits::kTie ? (gap > 0.0f ? 1 : -1) : 0;
}

// At least 1, so a gap that carries a sign cannot read "+0.0"; 1.26 gives 13.
int tenthsOf(float gap) { return std::max(1, static_cast<int>(std::lround(std::abs(gap) * 10.0f))); }

void setCaption(const sl::Ref<sl::Label>& label, const std::string& key, std::vector<std::string> args) {
  if (!label) return;
  // The text goes through the label's LocalizedText; a label without one is left as it is.
  if (auto* text = label->object().get<sl::LocalizedText>()) {
    text->setKey(key);
    text->setArgs(std::move(args));
    text->refresh();
  }
}

}  // namespace

void RaceSplits::formatGap(char* out, size_t size, int sign, int tenths) {
  if (sign == 0) {
    std::snprintf(out, size, "0.0");
    return;
  }
  std::snprintf(out, size, "%c%d.%d", sign > 0 ? '+' : '-', tenths / 10, tenths % 10);
}

std::string RaceSplits::formatTime(float seconds) {
  char buf[32];
  // Rounded to whole hundredths before the minutes are split off, so 59.996 becomes 6000 and reads
  // "1:00.00", not "60.00".
  const long hundredths = std::lround(std::max(0.0f, seconds) * 100.0f);
  if (hundredths >= 6000) {
    std::snprintf(buf, sizeof buf, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  } else {
    std::snprintf(buf, sizeof buf, "%ld.%02ld", hundredths / 100, hundredths % 100);
  }
  return buf;
}

std::string RaceSplits::formatDelta(std::optional<float> delta) {
  if (!delta || !std::isfinite(*delta)) return "--";
  const long hundredths = std::lround(std::abs(*delta) * 100.0f);
  // A difference that rounds to nothing is written without a sign.
  if (hundredths == 0) return "0.00";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%ld.%02ld", *delta > 0.0f ? '+' : '-', hundredths / 100, hundredths % 100);
  return buf;
}

// Returns false, changing nothing, until the manager, its active car and the shown track are all
// there; lateUpdate then asks again next frame.
bool RaceSplits::setUp() {
  GameManager* gm = manager();
  CourseTrack* track = CourseTrack::shown();
  if (!gm || !gm->activeCar() || !track) return false;
  path_ = track->sharedPath();
  tracker_.reset(*path_);
  level_ = gm->playedLevel();
  vehicle_ = gm->playedVehicle();

  points_.clear();
  if (const Course* course = CourseCatalogue::shared().course(track->index())) {
    for (const CourseItem& it : course->desc.items) {
      // A checkpoint at or past the finish distance is dropped, which keeps the finish the largest
      // point and the last.
      if (it.kind == CourseItem::Kind::CheckPoint && it.at < path_->finishDistance()) points_.push_back(it.at);
    }
  }
  std::sort(points_.begin(), points_.end());
  points_.push_back(path_->finishDistance());
  run_.assign(points_.size(), std::nullopt);
  ghost_.assign(points_.size(), std::nullopt);
  // The count passed is of checkpoints alone, without the finish.
  best_ = BestSplits::load(sl::prefs(), level_, vehicle_, points_.size() - 1);

  // The last row is kept for the finish: ten checkpoints in eight rows show only the first seven.
  // The emptiness test also keeps rows.size() - 1 from wrapping.
  if (!rows.empty()) layOutTable(std::min(points_.size() - 1, rows.size() - 1));
  ready_ = true;
  return true;
}

void RaceSplits::layOutTable(size_t checkpoints) {
  // As many checkpoints as fit, then the finish, from the top down.
  constexpr float kRowStep = 48.0f, kAbove = 128.0f, kBelow = 24.0f;
  // Three checkpoints give 128 + 48 * 4 + 24 = 344, so top is -172, the first row sits at -20 and
  // the finish at 130.
  const float height = kAbove + kRowStep * static_cast<float>(checkpoints + 1) + kBelow;
  const float top = -height / 2.0f;
  auto place = [](sl::Object* o, float y) {
    if (o) o->setLocalPosition({0.0f, y, 0.0f});
  };
  if (sl::Object* t = table.get()) {
    sl::RectTransform::of(*t).setSize({sl::RectTransform::of(*t).size().x, height});
    place(t->findChild("Rim"), top + 6.0f);
    place(t->findChild("Title"), top + 46.0f);
    place(t->findChild("Header"), top + 94.0f);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool finishRow = r + 1 == rows.size();
    const bool used = r < checkpoints || finishRow;
    if (rows[r].row) rows[r].row->setActive(used);
    if (!used) continue;
    // The finish takes the slot right after the last checkpoint shown, so the hidden rows between
    // them leave no hole.
    const size_t slot = finishRow ? checkpoints : r;
    // The finish stands a little apart.
    place(rows[r].row.get(), top + kAbove + kRowStep * (static_cast<float>(slot) + 0.5f) + (finishRow ? 6.0f : 0.0f));
    if (!finishRow) setCaption(rows[r].name, "result.checkpoint", {std::to_string(r + 1)});
  }
}

void RaceSplits::tryGhost(const Ghost& body) {
  // The stored run is the body recorder's until this run's recording stops
  // and replaces it. It is read in slices over the opening; whatever is
  // left is read at the hand-over.
  const bool handedOver = body.recordingFrame || !body.framesList.frames().empty();
  // Started once only; the reading then goes on over later frames through advance.
  if (!paceStarted_ && body.hasStoredRun()) {
    paceStarted_ = true;
    pace_.start(*body.lastReplayList, *path_);
  }
  // Before the hand-over a frame reads at most one slice; at the hand-over the limit is lifted, as
  // the arrivals below need the whole pace.
  if (pace_.building() && pace_.advance(handedOver ? SIZE_MAX : kPaceSlice) && pace_.empty()) {
    sl::log::warning("Ghost run does not follow the course; no gap to it");
  }
  if (!handedOver) return;
  // Set only from the hand-over on, so lateUpdate keeps calling until then and not after.
  ghostTried_ = true;
  // A stored run that does not play is no one to race.
  if (!body.playbackRequested()) pace_.clear();
  // The last entry is provisional: finishRun replaces it once the real finish place is known.
  for (size_t k = 0; k < points_.size(); ++k) ghost_[k] = pace_.arrival(points_[k]);
}

// Works from the recorded frames rather than the car itself, and takes every frame added since the
// last call, so none is skipped when several arrive together.
void RaceSplits::follow(const Ghost& body) {
  const auto frames = body.framesList.frames();
  if (frames.size() < seen_) seen_ = 0;  // a new recording
  for (; seen_ < frames.size(); ++seen_) {
    const GhostShot& shot = frames[seen_];
    if (seen_ == 0) {
      firstMark_ = shot.timeMark;
      tracker_.reset(*path_);
      next_ = 0;
    }
    // The marks are in milliseconds: a first mark of 5000 and a current one of 6250 give 1.25 s.
    const float t = (shot.timeMark - firstMark_) / 1000.0f;
    const bool was = tracker_.onCourse();
    const float p = tracker_.advance(shot.posMark());
    // If the tracker was off the course before this frame, the last progress and time are stale;
    // starting both from this frame keeps a split from being measured across the break.
    if (!was) {
      lastProgress_ = p;
      now_ = t;
    }
    if (tracker_.onCourse()) {
      // The finish is the moment the finish volume is reached (finishRun):
      // a car may come to rest on the line itself.
      while (next_ + 1 < points_.size() && p >= points_[next_]) {
        // Both the previous and the current frame go in, so the split is worked out from the two
        // around the point. The loop books each point in turn if one frame passes several.
        takeSplit(next_, GhostPace::crossing(points_[next_], lastProgress_, now_, p, t));
        ++next_;
      }
    }
    lastProgress_ = p;
    now_ = t;
  }
  // Off the course or without a ghost there is no gap, and showGap then hides the panel.
  gap_ = tracker_.onCourse() && !pace_.empty() ? pace_.gap(now_, tracker_.progress()) : std::nullopt;
}

void RaceSplits::takeSplit(size_t k, float time) {
  run_[k] = time;
  const bool finish = k + 1 == points_.size();
  char mark[32];
  std::snprintf(mark, sizeof mark, "%.3f", time);
  sl::log::info("Split " + (finish ? std::string("finish") : std::to_string(k + 1)) + " at " + mark);

  if (!popup) return;
  setCaption(popupCaption, finish ? "hud.splitfinish" : "hud.split", {std::to_string(k + 1)});
  std::optional<float> delta;
  // The ghost is the first choice to compare with, then the best split; with neither, the pop-up
  // shows the run's own time.
  if (ghost_[k]) {
    delta = time - *ghost_[k];
  } else if (best_[k]) {
    delta = time - *best_[k];
  }
  if (popupValue) {
    if (delta) {
      // Unlike the live gap, this one is judged by kTie alone, with no memory of an earlier sign:
      // 0.07 reads "+0.1" here.
      const int sign = std::abs(*delta) < kTie ? 0 : (*delta > 0.0f ? 1 : -1);
      char text[24];
      formatGap(text, sizeof text, sign, sign == 0 ? 0 : tenthsOf(*delta));
      popupValue->setText(text);
      popupValue->setColor(sign > 0 ? behindColor : sign < 0 ? aheadColor : levelColor);
    } else {
      popupValue->setText(formatTime(time));
      popupValue->setColor(levelColor);
    }
  }
  // Shown again, so its clip starts over.
  popup->setActive(false);
  popup->setActive(true);
}

void RaceSplits::finishRun() {
  // The ghost's finish is where this run met the finish volume.
  points_.back() = tracker_.progress();
  ghost_.back() = pace_.empty() ? std::nullopt : pace_.arrival(points_.back());
  takeSplit(points_.size() - 1, now_);
  BestSplits::save(sl::prefs(), level_, vehicle_, run_, best_);
  done_ = true;
  fillTable();
}

void RaceSplits::fillTable() {
  if (rows.empty()) return;
  const size_t checkpoints = std::min(points_.size() - 1, rows.size() - 1);
  auto paint = [this](const sl::Ref<sl::Label>& label, std::optional<float> delta) {
    if (!label) return;
    label->setText(formatDelta(delta));
    // Rounded the same way as in formatDelta, so a delta of 0.004 reads "0.00" and keeps the level
    // colour.
    const bool level = !delta || std::lround(*delta * 100.0f) == 0;
    label->setColor(level ? levelColor : *delta > 0.0f ? behindColor : aheadColor);
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool finishRow = r + 1 == rows.size();
    // These rows were hidden by layOutTable and have no split of their own.
    if (!finishRow && r >= checkpoints) continue;
    const size_t k = finishRow ? points_.size() - 1 : r;
    const std::optional<float> t = run_[k];
    if (rows[r].time) {
      rows[r].time->setText(t ? formatTime(*t) : "--");
      // Needs an earlier best to beat, so a first run on a level is not marked as a record.
      const bool record = t && best_[k] && *t < *best_[k];
      rows[r].time->setColor(record ? recordColor : levelColor);
    }
    auto versus = [&](const Splits& other) -> std::optional<float> {
      // A split missing on either side gives no delta, which is painted as "--".
      if (!t || !other[k]) return std::nullopt;
      return *t - *other[k];
    };
    paint(rows[r].ghost, versus(ghost_));
    paint(rows[r].best, versus(best_));
  }
}

void RaceSplits::showGap() {
  if (!gapPanel) return;
  if (!gap_) {
    gapPanel->setActive(false);
    return;
  }
  const float g = *gap_;
  const int sign = signOf(g, shownSign_);
  int tenths = 0;
  if (sign != 0) {
    tenths = shownTenths_;
    const float at = std::abs(g) * 10.0f;
    // The shown tenth holds until the gap is more than 0.7 of a tenth away: with 1.3 shown, 1.36
    // stays and 1.38 moves to 1.4. A change of sign always takes the new value.
    if (sign != shownSign_ || std::abs(at - static_cast<float>(tenths)) > 0.5f + kHold * 10.0f) tenths = tenthsOf(g);
  }
  char text[24];
  formatGap(text, sizeof text, sign, tenths);
  // The label is touched only when the text changes. The colour can wait for that too, since a new
  // sign always changes the text.
  if (std::strcmp(text, shownText_.data()) != 0 && gapText) {
    std::memcpy(shownText_.data(), text, sizeof text);
    gapText->setText(text);
    gapText->setColor(sign > 0 ? behindColor : sign < 0 ? aheadColor : levelColor);
  }
  shownSign_ = sign;
  shownTenths_ = tenths;
  gapPanel->setActive(true);
}

void RaceSplits::lateUpdate() {
  if (done_) return;
  if (!ready_ && !setUp()) return;
  GameManager* gm = manager();
  CarPhysics* car = gm ? gm->activeCar() : nullptr;
  const Ghost* body = car ? car->object().get<Ghost>() : nullptr;
  if (!body) return;
  // The ghost comes before follow so that its splits are filled in by the time the first recorded
  // frame can book one.
  if (!ghostTried_) tryGhost(*body);
  follow(*body);
  if (gm->LevelFailed && gm->LevelFailed->activeSelf()) {
    // A failed run leaves the bests alone.
    done_ = true;
    if (gapPanel) gapPanel->setActive(false);
    return;
  }
  showGap();
  // Runs after follow, so the finish uses the progress and time of the newest recorded frame; a
  // failed run has already returned above.
  if (gm->IsComplete) finishRun();
}

}  // namespace game
