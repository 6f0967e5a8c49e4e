/*
 * Takes a vehicle from the real templates through recording, saving, loading and playback of its
 * ghost, with the body and the four wheels each kept as a frame list in a file of its own. The
 * fixture gives each test a fresh engine and a temporary folder for both preferences and ghost
 * files. Runs that a test wants found are stored before spawn(), since the recorders load them in
 * their first frames. Saving is queued, so GhostSaver::finishAll() has to come between stopping a
 * recording and looking at its files. Playback goes by frame count, not by time marks, which lets
 * poses be compared index by index.
 */
#include "game/ghost/ghost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/gameplay/car_physics.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/ghost_prefabs.h"
#include "game/prefabs/contact_shadow.h"
#include "game/ghost/ghost_saver.h"
#include "game/ghost/tyers.h"
#include "game/ghost/tyre_ghost.h"
#include "game/prefabs/vehicle_models.h"
#include "game/prefabs/vehicle_prefabs.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 60.0;

// Neighbouring frames lie about 0.56 m and 2 degrees apart, so playback that is one frame off
// shows. For the turn, the dot product of neighbouring quaternions is cos(1 degree), about
// 0.99985, which misses 1 by some 15 times the 1e-5 tolerance.
glm::vec3 pathPoint(int k) { return {0.5f * static_cast<float>(k), 1.0f, 0.25f * static_cast<float>(k)}; }
glm::quat pathTurn(int k) { return glm::angleAxis(glm::radians(2.0f * static_cast<float>(k)), glm::vec3(0, 1, 0)); }

std::vector<GhostShot> bodyRun(int n) {
  std::vector<GhostShot> v;
  for (int k = 0; k < n; ++k) v.emplace_back(16.0f * static_cast<float>(k), pathPoint(k), pathTurn(k));
  return v;
}
// `side` shifts x, so a different value per wheel makes swapped wheel files visible by position.
std::vector<GhostShot1> wheelRun(int n, float side) {
  std::vector<GhostShot1> v;
  for (int k = 0; k < n; ++k) v.emplace_back(16.0f * static_cast<float>(k), pathPoint(k) + glm::vec3(side, 0, 1), pathTurn(k));
  return v;
}

void expectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y
                                                << "," << b.z;
}

// A bare engine with the real vehicle and ghost templates; the vehicle is
// moved by hand (kinematic, controller off) so every pose is known.
class GhostRig : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stuntline-ghost-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sl::log::setQuiet(true);
    engine_ = std::make_unique<sl::Engine>(sl::Engine::Options{true, dir_.string()});
    sl::PhysicsWorld::install(*engine_);
    registerVehiclePrefabs(*engine_);
    registerGhostPrefabs(*engine_);
    // The same level number as in bodyFile(), wheelFile() and the score keys used below.
    sl::prefs().setInt(keys::Level, 1);
  }
  void TearDown() override {
    // The engine goes before the folder, because its store lives in there.
    engine_.reset();
    sl::log::setQuiet(false);
    fs::remove_all(dir_);
  }

  // The vehicle as the level manager leaves it, after its first frame.
  CarPhysics& spawn() {
    sl::Object* v = engine_->spawn("Buggy", glm::vec3(0, 1, 0));
    EXPECT_NE(v, nullptr);
    // With the controller off and the body kinematic, neither driving nor gravity moves the car,
    // so a pose set by a test is still there when the frame is recorded.
    v->get<sl::VehicleController>()->setEnabled(false);
    v->get<sl::RigidBody>()->setKinematic(true);
    car_ = &v->add<CarPhysics>();
    attachGhostRecorders(*v);
    frames(1);
    return *car_;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame(kDt);
  }
  sl::Object& vehicle() { return car_->object(); }
  Ghost& ghost() { return *vehicle().get<Ghost>(); }
  TyreGhost& tyre(size_t j) { return *car_->wheel[j]->get<TyreGhost>(); }
  sl::Object* ghostCar() { return ghost().theGhost.get(); }
  fs::path bodyFile() const { return ghostBodyFile(dir_, "GhostBuggy", 1); }
  fs::path wheelFile(const char* w) const { return ghostWheelFile(dir_, "GhostBuggy", w, 1); }
  // Writes no manifest, so no sums tie the five files together and each is read on its own. Wheel
  // j gets side j, in the order of car_->wheel.
  void storeRun(int n) {
    ASSERT_TRUE(saveGhostFile(bodyFile(), bodyRun(n)));
    const char* names[] = {"FL", "FR", "RL", "RR"};
    for (int j = 0; j < 4; ++j) ASSERT_TRUE(saveGhostFile(wheelFile(names[j]), wheelRun(n, static_cast<float>(j))));
  }
  size_t storedFrames(const fs::path& file) {
    std::vector<GhostShot> v;
    EXPECT_TRUE(loadGhostFile(file, v));
    return v.size();
  }

  fs::path dir_;
  std::unique_ptr<sl::Engine> engine_;
  CarPhysics* car_ = nullptr;
};

TEST_F(GhostRig, RecordsOnePosePerFrameFromTheFrameAfterTheRequestAndSavesEveryPart) {
  CarPhysics& car = spawn();
  car.StartRecording();
  frames(1);  // the request is taken up at the end of its frame, without a record
  EXPECT_TRUE(ghost().recordingFrame);
  EXPECT_EQ(ghost().framesList.size(), 0u);
  const float startMark = ghost().recordTime;
  EXPECT_FLOAT_EQ(startMark, static_cast<float>(engine_->clock().time() * 1000.0));

  std::vector<glm::vec3> wheelAt;
  for (int k = 0; k < 30; ++k) {
    // The pause menu's slow clock still gives one record per displayed frame.
    engine_->clock().setTimeScale(k >= 9 ? 0.0001f : 1.0f);
    vehicle().setPosition(pathPoint(k));
    vehicle().setRotation(pathTurn(k));
    frames(1);
    wheelAt.push_back(car.wheel[0]->position());
  }
  engine_->clock().setTimeScale(1.0f);
  const auto rec = ghost().framesList.frames();
  ASSERT_EQ(rec.size(), 30u);
  ASSERT_EQ(tyre(0).framesList.size(), 30u);
  for (int k = 0; k < 30; ++k) {
    expectNear(rec[k].posMark(), pathPoint(k));
    EXPECT_NEAR(glm::dot(rec[k].rotMark(), pathTurn(k)), 1.0f, 1e-5f);
    expectNear(tyre(0).framesList.frames()[k].posMark1(), wheelAt[static_cast<size_t>(k)]);
    // Marks must rise even on the slow clock, where a 1/60 s frame is worth only about 0.0017 ms
    // instead of 16.7 ms.
    if (k > 0) {
      EXPECT_GT(rec[k].timeMark, rec[k - 1].timeMark);
    }
  }
  EXPECT_LT(rec[29].timeMark - rec[28].timeMark, 1.0f);  // paused: nearly equal marks (smoothed)

  sl::LogCapture log;
  car.StopRecording();
  // The files are written off the main thread; without this wait they might not be there yet for
  // the checks below.
  GhostSaver::finishAll(*engine_);
  EXPECT_TRUE(log.contains("Stoping"));
  EXPECT_TRUE(log.contains("File Location: " + bodyFile().string()));
  EXPECT_FALSE(ghost().recordingFrame);
  std::vector<GhostShot> body;
  ASSERT_TRUE(loadGhostFile(bodyFile(), body));
  EXPECT_EQ(body, std::vector<GhostShot>(rec.begin(), rec.end()));
  for (const char* w : {"FL", "FR", "RL", "RR"}) {
    std::vector<GhostShot1> wheel;
    ASSERT_TRUE(loadGhostFile(wheelFile(w), wheel)) << w;
    EXPECT_EQ(wheel.size(), 30u) << w;
  }
  // The run just driven is the stored run now.
  ASSERT_TRUE(ghost().hasStoredRun());
  EXPECT_EQ(ghost().lastReplayList->size(), 30u);
}

TEST_F(GhostRig, PlaybackShowsStoredFramesOnePerDisplayedFrameThenHidesTheCar) {
  storeRun(6);
  CarPhysics& car = spawn();
  frames(1);  // the recorders' own first frame loads the run
  ASSERT_NE(ghostCar(), nullptr);
  EXPECT_TRUE(ghostCar()->compareTag("Ghost"));
  EXPECT_FALSE(ghostCar()->activeInHierarchy());  // hidden until playback
  const Tyers& tyers = *ghostCar()->get<Tyers>();
  for (size_t j = 0; j < 4; ++j) EXPECT_TRUE(tyre(j).theGhost == tyers.wheels[j]);
  EXPECT_EQ(tyers.wheels[0]->name(), "FL");

  car.PlayRecordingStart();
  EXPECT_TRUE(ghostCar()->activeInHierarchy());
  EXPECT_TRUE(car.IsGhostStart);
  EXPECT_TRUE(ghost().playbackRequested());
  const auto wheels = wheelRun(6, 2.0f);  // RL's run
  // Of the six stored frames, 1 to 5 are shown, and the step after the last one hides the car.
  for (int k = 1; k < 6; ++k) {  // frame 0 is never shown
    frames(1);
    ASSERT_TRUE(ghostCar()->activeInHierarchy()) << k;
    expectNear(ghostCar()->position(), pathPoint(k));
    // q and -q are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(ghostCar()->rotation(), pathTurn(k))), 1.0f, 1e-5f);
    expectNear(tyers.wheels[2]->position(), wheels[static_cast<size_t>(k)].posMark1());
  }
  frames(1);
  EXPECT_FALSE(ghostCar()->activeInHierarchy());
  EXPECT_FALSE(car.IsGhostStart);
  // It does not come back within the attempt.
  frames(3);
  EXPECT_FALSE(ghostCar()->activeInHierarchy());
}

TEST_F(GhostRig, ShortStoredRunsEndAtTheFirstStep) {
  // As frame 0 is never shown, a run of one frame has as little to play as an empty one. Both
  // still count as a stored run, since their files can be read.
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    // gtest calls SetUp() once per test, so each pass rebuilds the fixture by hand for an empty
    // folder and a fresh engine. The last pass leaves it set up for gtest's own TearDown().
    TearDown();
    SetUp();
    storeRun(n);
    CarPhysics& car = spawn();
    frames(1);
    ASSERT_TRUE(ghost().hasStoredRun());
    car.PlayRecordingStart();
    frames(1);
    EXPECT_FALSE(car.IsGhostStart);
    EXPECT_FALSE(ghostCar()->activeInHierarchy());
  }
}

// A kill between the files of a save used to leave a new body beside old
// wheels, and the ghost car frozen after its run: such a set is not used.
TEST_F(GhostRig, ASetOfPartsFromTwoRunsIsNoStoredRun) {
  std::vector<GhostSetFile> files(1);
  files[0].path = bodyFile();
  writeGhostList(bodyRun(10), files[0].bytes);
  const char* names[] = {"FL", "FR", "RL", "RR"};
  for (int j = 0; j < 4; ++j) {
    files.push_back({wheelFile(names[j]), {}});
    writeGhostList(wheelRun(10, static_cast<float>(j)), files.back().bytes);
  }
  ASSERT_TRUE(writeGhostSet(ghostSetManifest(dir_, "GhostBuggy", 1), files));
  // This goes past the manifest, whose sum for RL no longer fits. The body and the other three
  // wheels are intact but must be refused too, as the parts would end at different frames: 10
  // against 4.
  ASSERT_TRUE(saveGhostFile(wheelFile("RL"), wheelRun(4, 2)));
  spawn();
  EXPECT_FALSE(ghost().hasStoredRun());
  for (size_t j = 0; j < 4; ++j) EXPECT_FALSE(tyre(j).hasStoredRun()) << j;
}

TEST_F(GhostRig, WithoutAStoredRunTheCarIsShownAndStaysPut) {
  CarPhysics& car = spawn();
  frames(1);
  EXPECT_FALSE(ghost().hasStoredRun());
  const glm::vec3 at = ghostCar()->position();
  car.PlayRecordingStart();
  frames(5);
  EXPECT_TRUE(ghostCar()->activeInHierarchy());
  // The flag is cleared by the step past the last stored frame. With no run loaded that step never
  // comes, so it stays set.
  EXPECT_TRUE(car.IsGhostStart);
  expectNear(ghostCar()->position(), at);
}

TEST_F(GhostRig, AHiddenGhostCarIsNotMoved) {
  storeRun(10);
  CarPhysics& car = spawn();
  frames(1);
  car.PlayRecordingStart();
  frames(2);
  // Hiding the car stops its moves but not the count: two frames before this and three after it
  // make 5.
  ghostCar()->setActive(false);
  const glm::vec3 at = ghostCar()->position();
  frames(3);
  expectNear(ghostCar()->position(), at);
  EXPECT_EQ(ghost().lastmoveindex, 5);  // playback still counts frames
}

TEST_F(GhostRig, StoppingARecorderThatNeverStartedSavesNothing) {
  storeRun(4);
  const auto before = fs::last_write_time(bodyFile());
  CarPhysics& car = spawn();
  // A score of 2 against a stored 0 would earn a replacement, so only the missing recording can be
  // what keeps the file and the score unchanged.
  sl::prefs().setInt(keys::Highscore(1), 0);
  car.Score = 2;
  car.StopRecording();
  GhostSaver::finishAll(*engine_);
  EXPECT_EQ(storedFrames(bodyFile()), 4u);
  EXPECT_EQ(fs::last_write_time(bodyFile()), before);
  EXPECT_EQ(sl::prefs().getInt(keys::Highscore(1)), 0);
  EXPECT_FALSE(tyre(0).StopRecordingGhost());
  // Nor does a second stop after a saved one write again.
  car.StartRecording();
  // One frame takes up the request and two are recorded, hence the 2 stored frames below.
  frames(3);
  car.StopRecording();
  GhostSaver::finishAll(*engine_);
  EXPECT_EQ(storedFrames(bodyFile()), 2u);
  // With the file gone, a second write would show by bringing it back, even with the same frames
  // in it.
  fs::remove(bodyFile());
  car.StopRecording();
  GhostSaver::finishAll(*engine_);
  EXPECT_FALSE(fs::exists(bodyFile()));
}

// A run replaces the stored ghost when its checkpoint score is at least the
// stored one; a run that passed no checkpoint is not helped by the score the
// previous run left in "HighPoint".
TEST_F(GhostRig, ARunReplacesTheStoredGhostWhenItsScoreIsAtLeastTheStoredOne) {
  struct Case {
    const char* what;
    int stored, highPoint, score;
    bool replaces;
  };
  // Only `score` is weighed against `stored`. In the last case a HighPoint of 3 would tie with the
  // stored 3, but the run's own 0 is lower, so the old ghost stays.
  const Case cases[] = {
      {"first play ever", 0, 0, 0, true},
      {"tie", 2, 2, 2, true},
      {"better", 1, 3, 3, true},
      {"worse", 3, 2, 2, false},
      {"failed before a checkpoint after a full run", 3, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    storeRun(4);
    sl::prefs().setInt(keys::Highscore(1), c.stored);
    sl::prefs().setInt(keys::HighPoint(1), c.highPoint);
    CarPhysics& car = spawn();
    car.Score = c.score;
    car.StartRecording();
    frames(8);  // 7 records
    car.StopRecording();
    GhostSaver::finishAll(*engine_);
    EXPECT_EQ(storedFrames(bodyFile()), c.replaces ? 7u : 4u);
    EXPECT_EQ(sl::prefs().getInt(keys::Highscore(1)), c.replaces ? c.score : c.stored);
    // The car's own copy keeps the score from before the run: in "better" it is still 1 after the
    // preference has become 3.
    EXPECT_EQ(car.highscore, c.stored);
    // A run that did not replace the ghost keeps recording to the end.
    EXPECT_EQ(ghost().recordingFrame, !c.replaces);
  }
}

TEST_F(GhostRig, ADamagedGhostFileMeansNoStoredRun) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> write;
  };
  const Case cases[] = {
      {"not a ghost file", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "not a ghost"; }},
      {"cut short",
       [](const fs::path& p) {
         ASSERT_TRUE(saveGhostFile(p, bodyRun(20)));
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"a pose nothing could record",
       [](const fs::path& p) {
         auto run = bodyRun(5);
         // The file is well formed and 1e30 is a finite float, so the run is refused for its value
         // alone.
         run[3].posMark(glm::vec3(1e30f, 0, 0));
         ASSERT_TRUE(saveGhostFile(p, run));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.write(bodyFile());
    // Capturing starts before spawn(), as the loading message comes during the recorders' first
    // frames.
    sl::LogCapture log;
    CarPhysics& car = spawn();
    frames(1);
    EXPECT_FALSE(ghost().hasStoredRun());
    EXPECT_TRUE(log.contains("Loading Personal Ghost"));
    car.PlayRecordingStart();
    frames(3);
    EXPECT_TRUE(car.IsGhostStart);  // nothing to play: it stays as CarPhysics set it
  }
}

TEST_F(GhostRig, TheGhostCarTurnsNewColorWhileThePlayerOverlapsIt) {
  // The ghost drives through the parked player: away, on it, away again.
  std::vector<GhostShot> run;
  for (int k = 0; k < 90; ++k) {
    // A third of a metre per frame puts the ghost right on the player at k = 45, where x is 0, and
    // within 0.5 m of it from k = 44 to 46.
    const float x = -15.0f + static_cast<float>(k) / 3.0f;  // -15 .. +15
    run.emplace_back(16.0f * static_cast<float>(k), glm::vec3(x, 1, 0), glm::identity<glm::quat>());
  }
  ASSERT_TRUE(saveGhostFile(bodyFile(), run));
  CarPhysics& car = spawn();
  frames(1);
  const Tyers& tyers = *ghostCar()->get<Tyers>();
  ASSERT_FALSE(tyers.CarMaterials.empty());
  const sl::MaterialPtr paint = tyers.CarMaterials[0];
  EXPECT_EQ(paint->color(), tyers.OldColor);
  EXPECT_TRUE(paint->transparent());
  EXPECT_LT(tyers.OldColor.a, 1.0f);
  EXPECT_NE(tyers.NewColor, tyers.OldColor);

  car.PlayRecordingStart();
  bool sawNew = false;
  for (int k = 1; k < 89; ++k) {
    frames(1);
    const float x = ghostCar()->position().x;
    // Between 0.5 m and 6 m nothing is checked, since the first moment of overlap depends on the
    // size of both cars.
    if (std::abs(x) > 6.0f) {
      EXPECT_EQ(paint->color(), tyers.OldColor) << x;
    }
    if (std::abs(x) < 0.5f) sawNew = sawNew || paint->color() == tyers.NewColor;
  }
  EXPECT_TRUE(sawNew) << "the volume did not move with the ghost car";
  EXPECT_EQ(paint->color(), tyers.OldColor);
  // Nothing solid: the parked player was not pushed.
  expectNear(vehicle().position(), glm::vec3(0, 1, 0));
}

TEST_F(GhostRig, EveryVehicleHasAGhostCarOfItsOwn) {
  ASSERT_FALSE(vehicleModels().empty());
  for (const VehicleModel& model : vehicleModels()) {
    SCOPED_TRACE(model.name);
    sl::Object* g = engine_->spawn(model.GhostName);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->activeSelf());  // shown by playback
    const Tyers* tyers = g->get<Tyers>();
    ASSERT_NE(tyers, nullptr);
    ASSERT_EQ(tyers->wheels.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
      // Wheel recorders and ghost wheels are paired by index, so this order decides which wheel
      // replays which file.
      EXPECT_EQ(tyers->wheels[j]->name(), sl::VehicleController::kWheelNames[j]);
    }
    ASSERT_FALSE(tyers->CarMaterials.empty());
    std::vector<sl::MeshRenderer*> renderers;
    g->getAllInChildren<sl::MeshRenderer>(renderers, true);
    ASSERT_FALSE(renderers.empty());
    for (const sl::MeshRenderer* r : renderers) {
      for (const sl::MaterialPtr& m : r->materials()) EXPECT_TRUE(m->transparent());
    }
    const sl::RigidBody* rb = g->get<sl::RigidBody>();
    ASSERT_NE(rb, nullptr);
    // Playback places the car itself, so the body is kinematic; its one collider is a trigger,
    // which notices the player without pushing it.
    EXPECT_TRUE(rb->isKinematic());
    std::vector<sl::Collider*> colliders;
    g->getAllInChildren<sl::Collider>(colliders, true);
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_TRUE(colliders[0]->isTrigger());
    // It casts no sun shadow, so its contact shadow shows at every level.
    const ContactShadow* shadow = g->get<ContactShadow>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->withSunShadows);
    engine_->destroy(*g);
  }
}

}  // namespace
}  // namespace game
