#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/ghost/ghost_shot.h"
#include "game/ghost/ghost_shot1.h"
#include "game/ghost/ghost_set.h"
#include "game/ghost/recording_buffer.h"

namespace game {

class CarPhysics;

// What the body and wheel recorders share: record one pose per displayed
// frame after the frame's updates, keep the stored run, and step the ghost
// through it a frame at a time.
template <class Shot>
class GhostRecorder : public sl::Component {
 public:
  // A recording never grows past this (45 minutes at 60 fps, paused time
  // included), so a saved run always fits the ghost file cap and loads.
  static constexpr size_t kMaxFrames = 45 * 60 * 60;

  RecordingBuffer<Shot> framesList;
  std::optional<std::vector<Shot>> lastReplayList;  // none: no stored run
  sl::Ref<sl::Object> theGhost;
  int lastmoveindex = 0;
  float recordTime = 0.0f;
  bool startRecording = false;
  bool recordingFrame = false;

  // Asks for a recording to start at the end of this frame.
  void StartRecordingGhost() { startRecording = true; }
  // Ends the recording; it becomes the stored run. A recorder that is not
  // recording keeps the stored run. True when there is a new run to save.
  bool StopRecordingGhost();
  // Saves the stored runs of the whole vehicle (body and wheels) as one
  // ghost set, so a crash never leaves new wheels beside an old body.
  bool SaveGhostToFile();
  // This recorder's file with the stored run serialized ("File Location: ").
  bool ghostSetFile(GhostSetFile& out) const;
  // The manifest of the set this recorder's file belongs to; empty when the
  // recorder has no file.
  std::filesystem::path ghostSetPath() const;
  void StartRecording();
  void MoveGhost();

  void start() override;
  void lateUpdate() override;

  bool hasStoredRun() const { return lastReplayList.has_value(); }
  // The vehicle whose run this records (holds GhostName and IsGhostStart).
  CarPhysics* vehicle() const;

 protected:
  virtual std::filesystem::path ghostFile() const = 0;
  virtual bool vehicleActive() const = 0;
  // The ghost car this recorder moves (or moves a part of); playback only
  // places it while that car is shown.
  virtual sl::Object* ghostCar() const = 0;
  virtual void playbackEnded() {}

  std::string_view ghostName() const;
  // The level as the store has it, which the ghost file names carry.
  static int levelNumber();
  // A part of a file name: set, and no way out of the data folder.
  static bool safeNamePart(std::string_view part);

 private:
  mutable sl::Ref<CarPhysics> vehicle_;
  bool capLogged_ = false;
};

extern template class GhostRecorder<GhostShot>;
extern template class GhostRecorder<GhostShot1>;

// The body recorder, on the object that carries CarPhysics; it also spawns
// the ghost car.
class Ghost : public GhostRecorder<GhostShot> {
 public:
  // Spawns the ghost car from the template named after the vehicle's
  // GhostName, unless one is already shown.
  void CreateGhost();
  // Playback is marked as requested; CarPhysics shows the car and lets it run.
  void playGhostRecording() { playbackRequested_ = true; }
  bool playbackRequested() const { return playbackRequested_; }

 protected:
  std::filesystem::path ghostFile() const override;
  bool vehicleActive() const override { return object().activeInHierarchy(); }
  sl::Object* ghostCar() const override { return theGhost.get(); }
  void playbackEnded() override;

 private:
  bool playbackRequested_ = false;
};

// The ghost's reach onto a spawned player vehicle: the body recorder on the
// vehicle and a wheel recorder on each of its wheels. The body recorder goes
// first, since late updates run in the order components were added: at the
// end of playback it takes its last step, and hides the ghost car, before a
// wheel recorder could end playback under it. Adds only what is missing.
void attachGhostRecorders(sl::Object& vehicle);

// The ghost set of a vehicle's stored runs: the body's file, then a file per
// wheel recorder that holds a run. False when the body has no run or no
// file name. Writing it (writeGhostSet) needs nothing else of the scene.
bool buildGhostSet(const Ghost& body, std::filesystem::path& manifest, std::vector<GhostSetFile>& files);

}  // namespace game
