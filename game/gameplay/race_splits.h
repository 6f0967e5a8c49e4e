#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/label.h"
#include "game/gameplay/best_splits.h"
#include "game/ghost/course_progress.h"
#include "game/ghost/ghost_pace.h"

namespace game {

class CoursePath;
class Ghost;

// The race against the stored ghost, on the driving screen: the live gap
// to it, a pop-up with the gap at each checkpoint and the finish line, and
// the table of this run's splits on the level-complete panel, against the
// ghost's and the player's best. Best splits are written when a run
// completes, never otherwise.
//
// Everything is measured along the course (CourseProgress) and in run
// time, seconds from the hand-over by the recorders' time marks. A
// checkpoint's split is when the car passes the gate's place on the course;
// the finish's is the frame the car reaches the finish volume, and the
// ghost's finish is its time at the place where that happened.
class RaceSplits : public sl::Component {
 public:
  // Under kTie the gap reads "0.0"; a sign shows from kSigned on. The
  // shown tenth moves only once the gap is kHold past its rounding edge,
  // so a gap sitting on an edge does not flicker.
  static constexpr float kTie = 0.05f;
  static constexpr float kSigned = 0.10f;
  static constexpr float kHold = 0.02f;
  // Rows the table has room for: the first checkpoints and the finish.
  static constexpr size_t kRows = 8;
  // Frames of the stored run read per frame of the opening.
  static constexpr size_t kPaceSlice = 8000;

  // Set by the scene builder.
  sl::Ref<sl::Object> gapPanel;  // shown while there is a gap to show
  sl::Ref<sl::Label> gapText;
  sl::Ref<sl::Object> popup;  // shows itself for a moment when shown
  sl::Ref<sl::Label> popupCaption;
  sl::Ref<sl::Label> popupValue;
  struct Row {
    sl::Ref<sl::Object> row;
    sl::Ref<sl::Label> name, time, ghost, best;
  };
  std::vector<Row> rows;  // the last one is the finish's
  // Holds the rows and its "Rim", "Title" and "Header"; sized to the splits.
  sl::Ref<sl::Object> table;
  glm::vec4 behindColor{0.90f, 0.25f, 0.25f, 1.0f};
  glm::vec4 aheadColor{0.25f, 0.78f, 0.35f, 1.0f};
  glm::vec4 levelColor{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 recordColor{1.0f, 0.84f, 0.20f, 1.0f};  // a split time better than any before

  void lateUpdate() override;

  // What the race knows so far; for the table and for tests.
  bool hasGhost() const { return !pace_.empty(); }
  const GhostPace& pace() const { return pace_; }
  std::optional<float> gap() const { return gap_; }
  float runTime() const { return now_; }
  float progress() const { return tracker_.progress(); }
  const std::vector<float>& splitPoints() const { return points_; }
  const Splits& runSplits() const { return run_; }
  const Splits& ghostSplits() const { return ghost_; }
  // The bests as they stood when the run started.
  const Splits& bestSplits() const { return best_; }

  // "+1.3", "-0.8", "0.0": the gap as the HUD writes it.
  static void formatGap(char* out, size_t size, int sign, int tenths);
  // 12.34 as "12.34", 83.5 as "1:23.50".
  static std::string formatTime(float seconds);
  // +0.27 as "+0.27", none as "--".
  static std::string formatDelta(std::optional<float> delta);

 private:
  bool setUp();
  void tryGhost(const Ghost& body);
  void follow(const Ghost& body);
  void takeSplit(size_t k, float time);
  void finishRun();
  void showGap();
  void fillTable();
  void layOutTable(size_t checkpoints);

  bool ready_ = false;
  bool paceStarted_ = false;
  bool ghostTried_ = false;
  bool done_ = false;
  int level_ = 0;
  int vehicle_ = 0;
  std::shared_ptr<const CoursePath> path_;
  CourseProgress tracker_;
  GhostPace pace_;
  std::vector<float> points_;  // checkpoints in course order, then the finish (see finishRun)
  Splits run_, ghost_, best_;
  size_t next_ = 0;  // the next split point to pass
  size_t seen_ = 0;  // the player's recorded frames taken so far
  float firstMark_ = 0.0f;
  float lastProgress_ = 0.0f;
  float now_ = 0.0f;
  std::optional<float> gap_;

  int shownSign_ = 0;  // -1 ahead, 0 level, 1 behind
  int shownTenths_ = 0;
  std::array<char, 24> shownText_{};
};

}  // namespace game
