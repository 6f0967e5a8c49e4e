/*
 * Records a vehicle's pose once per displayed frame, keeps the finished run in memory and as
 * files, and replays it on a ghost car. start() loads the stored run, lateUpdate() records and
 * steps playback, StopRecordingGhost() turns the recording into the stored run, and
 * buildGhostSet() serializes body and wheels to be saved together. The recorders of one vehicle
 * share its CarPhysics: GhostName goes into their file names, and IsGhostStart switches playback
 * on and off for all of them.
 */
#include "game/ghost/ghost.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_saver.h"
#include "game/ghost/tyre_ghost.h"
#include "game/prefabs/vehicle_template.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

glm::vec3 posOf(const GhostShot& s) { return s.posMark(); }
glm::vec3 posOf(const GhostShot1& s) { return s.posMark1(); }
glm::quat rotOf(const GhostShot& s) { return s.rotMark(); }
glm::quat rotOf(const GhostShot1& s) { return s.rotMark1(); }

// The reader already refuses non-finite numbers; this also refuses poses
// nothing could have recorded (far outside any course, or a rotation of no
// length), which would throw the ghost's body out of the physics world.
template <class Shot>
bool usableRun(const std::vector<Shot>& run, size_t& bad) {
  constexpr float kFar = 1e6f;
  for (size_t i = 0; i < run.size(); ++i) {
    const glm::vec3 p = posOf(run[i]);
    const glm::quat q = rotOf(run[i]);
    const bool near = std::abs(p.x) < kFar && std::abs(p.y) < kFar && std::abs(p.z) < kFar;
    // A dot product above 1e-6 means a length above 0.001. A NaN makes its comparison false, so it
    // is refused here as well.
    const bool rotation = std::abs(q.w) < kFar && std::abs(q.x) < kFar && std::abs(q.y) < kFar &&
                          std::abs(q.z) < kFar && glm::dot(q, q) > 1e-6f;
    if (!near || !rotation) {
      bad = i;
      return false;
    }
  }
  return true;
}

}  // namespace

template <class Shot>
int GhostRecorder<Shot>::levelNumber() {
  return GameManager::levelBeingPlayed();
}

// A slash, a NUL or a dot name would change which file the built path points at, so a name like
// that counts as no name.
template <class Shot>
bool GhostRecorder<Shot>::safeNamePart(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

// The parent search is repeated on each call until it finds a CarPhysics, since the recorder can
// exist before that component does. After that the kept reference answers.
template <class Shot>
CarPhysics* GhostRecorder<Shot>::vehicle() const {
  if (CarPhysics* car = vehicle_.get()) return car;
  vehicle_ = object().template getInParent<CarPhysics>();
  return vehicle_.get();
}

template <class Shot>
std::string_view GhostRecorder<Shot>::ghostName() const {
  if (CarPhysics* car = vehicle()) return car->GhostName;
  // Before CarPhysics is added the template still has it.
  for (const sl::Object* o = &object(); o; o = o->parent()) {
    if (auto* t = o->get<VehicleTemplate>()) return t->GhostName;
  }
  return {};
}

template <class Shot>
std::filesystem::path GhostRecorder<Shot>::ghostSetPath() const {
  const std::filesystem::path file = ghostFile();
  if (file.empty()) return {};
  return ghostSetManifest(file.parent_path(), ghostName(), levelNumber());
}

template <class Shot>
void GhostRecorder<Shot>::start() {
  const std::filesystem::path file = ghostFile();
  if (file.empty()) return;
  // A set still being written (the previous attempt's) is read once whole.
  GhostSaver::finishAll(engine());
  // Parts of two different runs would play out of step.
  if (checkGhostSet(ghostSetPath()) == GhostSetState::Incomplete) return;
  // Loaded into a local first, so lastReplayList stays empty unless the whole run passes, and
  // hasStoredRun() then keeps playback off.
  std::vector<Shot> run;
  if (!loadGhostFile(file, run)) return;  // logged; no stored run
  size_t bad = 0;
  if (!usableRun(run, bad)) {
    sl::log::warning("Ghost file " + file.string() + ": frame " + std::to_string(bad) +
                     " holds no usable pose; no stored run");
    return;
  }
  lastReplayList = std::move(run);
}

template <class Shot>
void GhostRecorder<Shot>::StartRecording() {
  sl::log::info("Recording Started");
  framesList.clear();
  recordingFrame = true;
  recordTime = static_cast<float>(clock().time() * 1000.0);
}

template <class Shot>
void GhostRecorder<Shot>::lateUpdate() {
  if (startRecording) {
    // This frame only starts the recording; the first pose is stored at the next late update.
    startRecording = false;
    StartRecording();
  } else if (recordingFrame) {
    recordTime += clock().smoothDeltaTime() * 1000.0f;
    // kMaxFrames is 45 * 60 * 60 = 162000 poses. Past it recordTime still advances but nothing is
    // stored.
    if (framesList.size() < kMaxFrames) {
      const sl::Object::Pose pose = object().worldPose();  // the bits position() and rotation() give
      framesList.record(recordTime, pose.position, pose.rotation);
    } else if (!capLogged_) {
      capLogged_ = true;
      sl::log::warning("Ghost recording on " + object().path() + " is full; the rest of the run is not recorded");
    }
  }
  CarPhysics* car = vehicle();
  // Playback goes by frames, not by the recorded times: one late update takes one shot.
  if (hasStoredRun() && car && car->IsGhostStart && vehicleActive()) MoveGhost();
}

template <class Shot>
void GhostRecorder<Shot>::MoveGhost() {
  if (!lastReplayList) return;
  // The index moves before it is used. With three shots and an index of 0, two calls place shots 1
  // and 2, and the third finds 3 past the end and ends playback. It also moves while the ghost car
  // is hidden, so the run keeps its pace.
  lastmoveindex += 1;
  if (lastmoveindex >= 0 && static_cast<size_t>(lastmoveindex) < lastReplayList->size()) {
    sl::Object* car = ghostCar();
    sl::Object* ghost = theGhost.get();
    if (car && ghost && car->activeInHierarchy()) {
      const Shot& shot = (*lastReplayList)[static_cast<size_t>(lastmoveindex)];
      ghost->setPosition(posOf(shot));
      ghost->setRotation(rotOf(shot));
    }
    return;
  }
  // The flag is shared, so the first recorder to run out stops the others too, at their next check
  // in lateUpdate().
  if (CarPhysics* v = vehicle()) v->IsGhostStart = false;
  playbackEnded();
}

template <class Shot>
bool GhostRecorder<Shot>::StopRecordingGhost() {
  if (!recordingFrame) return false;
  recordingFrame = false;
  if (!lastReplayList) lastReplayList.emplace();
  // A copy: framesList keeps its frames until the next StartRecording() clears them.
  lastReplayList->assign(framesList.frames().begin(), framesList.frames().end());
  return true;
}

template <class Shot>
bool GhostRecorder<Shot>::ghostSetFile(GhostSetFile& out) const {
  if (!lastReplayList) return false;
  out.path = ghostFile();
  if (out.path.empty()) return false;
  sl::log::info("File Location: " + out.path.string());
  // The bytes come from lastReplayList, so a recording still under way is not in them.
  writeGhostList(std::span<const Shot>(*lastReplayList), out.bytes);
  return true;
}

template <class Shot>
bool GhostRecorder<Shot>::SaveGhostToFile() {
  // A wheel recorder can be asked too: the call goes up to the vehicle's Ghost, because
  // buildGhostSet() works from the body.
  CarPhysics* car = vehicle();
  const Ghost* body = car ? car->object().template get<Ghost>() : nullptr;
  std::filesystem::path manifest;
  std::vector<GhostSetFile> files;
  if (!body || !buildGhostSet(*body, manifest, files)) return false;
  return writeGhostSet(manifest, files);
}

// The member bodies live in this .cpp and the header declares these two as extern, so a further
// shot type needs a line in both places.
template class GhostRecorder<GhostShot>;
template class GhostRecorder<GhostShot1>;

std::filesystem::path Ghost::ghostFile() const {
  const std::string_view name = ghostName();
  const std::filesystem::path& folder = engine().platform().dataDir();
  if (!safeNamePart(name) || folder.empty()) {
    sl::log::warning("Ghost on " + object().path() + ": no ghost name or data folder; the run has no ghost file");
    // An empty path is the sign for "no file" that start(), ghostSetPath() and ghostSetFile() test
    // for.
    return {};
  }
  return ghostBodyFile(folder, name, levelNumber());
}

void Ghost::playbackEnded() {
  if (sl::Object* car = theGhost.get()) car->setActive(false);
}

void Ghost::CreateGhost() {
  sl::Engine& e = engine();
  if (e.findWithTag("Ghost")) return;
  sl::log::info("Ghost" + std::to_string(levelNumber()));
  const std::string name(ghostName());
  if (name.empty() || !e.hasPrefab(name)) {
    sl::log::warning("No ghost car template \"" + name + "\"; the run plays without a ghost car");
    return;
  }
  // At the template's own pose: spawn() puts the root where it is told.
  sl::Object* car = e.spawn(name);
  if (!car) return;
  // The tag is what the check at the top looks for, so a later call can find this car.
  car->setTag("Ghost");
  theGhost = car;
}

bool buildGhostSet(const Ghost& body, std::filesystem::path& manifest, std::vector<GhostSetFile>& files) {
  files.clear();
  manifest = body.ghostSetPath();
  GhostSetFile f;
  // The body is required; a wheel without a run is merely left out below, and the set is still
  // built.
  if (manifest.empty() || !body.ghostSetFile(f)) return false;
  files.push_back(std::move(f));
  const CarPhysics* car = body.vehicle();
  if (!car) return true;
  for (const sl::Ref<sl::Object>& w : car->wheel) {
    const TyreGhost* tg = w ? w->get<TyreGhost>() : nullptr;
    GhostSetFile wf;
    if (tg && tg->ghostSetFile(wf)) files.push_back(std::move(wf));
  }
  return true;
}

void attachGhostRecorders(sl::Object& vehicle) {
  if (!vehicle.get<Ghost>()) vehicle.add<Ghost>();
  // The wheel list comes from CarPhysics if it is there, else from the template. With neither,
  // only the body recorder is added.
  std::vector<sl::Ref<sl::Object>> wheels;
  if (auto* car = vehicle.get<CarPhysics>()) {
    wheels = car->wheel;
  } else if (auto* t = vehicle.get<VehicleTemplate>()) {
    wheels = t->wheel;
  }
  for (const sl::Ref<sl::Object>& w : wheels) {
    if (w && !w->get<TyreGhost>()) w->add<TyreGhost>();
  }
}

}  // namespace game
