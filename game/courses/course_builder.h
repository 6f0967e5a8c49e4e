#pragma once

#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "game/courses/course_desc.h"
#include "game/courses/course_path.h"

namespace game {

// What a built course hands to the level manager.
struct BuiltCourse {
  sl::Object* root = nullptr;        // hidden; show it to play the course
  sl::Object* startPoint = nullptr;  // the vehicle's start pose, on the road
  sl::Object* clock = nullptr;       // may be null
};

// Turns a course into scene objects under `parent` (a root when null):
//
//   CourseNN                root, hidden, with the CourseTrack and the sky
//     StartPoint            level, on the road surface, facing the course
//     Road/PieceNN          road meshes with MeshColliders, RunOff, EndWall
//     StartLine, EndPoint/Finish ("Finish")
//     Coins/CoinNN ("Coin"), Times/TimeNN ("Time"), Nos/NosNN ("NOS"),
//     CheckPoints/CheckPointNN ("CheckPoint"), Respawns/RespawnNN ("Respawn"),
//     Boosters/BoosterNN ("Booster"), Obstacles/BoxStackNN ("Box"),
//     Spinners/SpinnerNN ("Spinner")
//     GamOverTrigger ("GameOver"), under the whole course
//     LevelEnv              ground and scenery, no colliders
//     Clock                 when the course has one
//
// Every pickup and marker is its own object with a trigger BoxCollider.
class CourseBuilder {
 public:
  static BuiltCourse build(sl::Engine& engine, sl::Object* parent, int index, const CourseDesc& desc,
                           std::shared_ptr<const CoursePath> path);

  // The root, its track, sky and StartPoint now; everything else the first
  // time the root is shown, after which `onBuilt` hears of it. A level
  // shows one course, so the others never cost more than their start.
  using OnBuilt = std::function<void(const BuiltCourse&)>;
  static BuiltCourse buildOnShow(sl::Engine& engine, sl::Object* parent, int index, const CourseDesc& desc,
                                 std::shared_ptr<const CoursePath> path, OnBuilt onBuilt = {});

 private:
  friend class CourseContent;
  static BuiltCourse buildStart(sl::Engine& engine, sl::Object* parent, int index, const CourseDesc& desc,
                                std::shared_ptr<const CoursePath> path);
  static void buildContent(sl::Engine& engine, int index, const CourseDesc& desc, const CoursePath& path,
                           BuiltCourse& out);
};

// On a course root built by buildOnShow: builds the rest when first shown.
class CourseContent : public sl::Component {
 public:
  CourseContent(int index, CourseDesc desc, std::shared_ptr<const CoursePath> path, CourseBuilder::OnBuilt onBuilt)
      : index_(index), desc_(std::move(desc)), path_(std::move(path)), onBuilt_(std::move(onBuilt)) {}

  bool built() const { return built_; }
  void awake() override;

 private:
  int index_;
  CourseDesc desc_;
  std::shared_ptr<const CoursePath> path_;
  CourseBuilder::OnBuilt onBuilt_;
  bool built_ = false;
};

}  // namespace game
