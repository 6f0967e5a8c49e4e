#include "game/gameplay/car_physics.h"

#include <string>

#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost.h"
#include "game/ghost/ghost_saver.h"
#include "game/ghost/rival_ghost.h"
#include "game/ghost/tyers.h"
#include "game/ghost/tyre_ghost.h"
#include "game/progress/pref_keys.h"

namespace game {
namespace {

Tyers* ghostCarOf(const Ghost* g) {
  sl::Object* car = g ? g->theGhost.get() : nullptr;
  return car ? car->get<Tyers>() : nullptr;
}

TyreGhost* wheelRecorder(const sl::Ref<sl::Object>& w) { return w ? w->get<TyreGhost>() : nullptr; }

// Each wheel recorder moves the ghost car's wheel of the same index.
void linkGhostWheels(const Ghost* g, const std::vector<sl::Ref<sl::Object>>& wheel) {
  const Tyers* tyers = ghostCarOf(g);
  for (size_t j = 0; j < wheel.size(); ++j) {
    TyreGhost* tg = wheelRecorder(wheel[j]);
    if (!tg) continue;
    tg->theGhost = tyers && j < tyers->wheels.size() ? tyers->wheels[j] : sl::Ref<sl::Object>();
  }
}

}  // namespace

void CarPhysics::ghostFirstFrame() {
  // A vehicle spawned without its recorders gets them now; theirs is the
  // next frame's start, which is still long before the run is handed over.
  attachGhostRecorders(object());
  // After the recorders, so both ghosts take the same step each frame.
  if (!object().get<RivalGhost>()) object().add<RivalGhost>();
  Ghost* g = object().get<Ghost>();
  g->CreateGhost();
  const Tyers* tyers = ghostCarOf(g);
  if (tyers && tyers->wheels.size() < wheel.size()) {
    sl::log::warning("Ghost car \"" + GhostName + "\" has fewer wheels than the vehicle; the rest stay still");
  }
  linkGhostWheels(g, wheel);
}

void CarPhysics::StartRecording() {
  Ghost* g = object().get<Ghost>();
  if (g) g->StartRecordingGhost();
  linkGhostWheels(g, wheel);
  for (const auto& w : wheel) {
    if (TyreGhost* tg = wheelRecorder(w)) tg->StartRecordingGhost();
  }
}

void CarPhysics::StopRecording() {
  sl::log::info("Stoping");
  sl::PrefStore& st = sl::prefs();
  const int level = GameManager::levelBeingPlayed();
  highscore = st.getInt(keys::Highscore(level));
  // Compared by this run's own score: "HighPoint" keeps the previous run's
  // value until this run passes a checkpoint, and a run that passed none
  // must not replace the stored ghost on the strength of another run.
  if (highscore > Score) return;
  Ghost* g = object().get<Ghost>();
  if (!g || !g->recordingFrame) {
    // Nothing was recorded: the stored ghost and its score stay.
    return;
  }
  g->StopRecordingGhost();
  for (const auto& w : wheel) {
    if (TyreGhost* tg = wheelRecorder(w)) tg->StopRecordingGhost();
  }
  std::filesystem::path manifest;
  std::vector<GhostSetFile> files;
  if (!buildGhostSet(*g, manifest, files)) return;
  // Written on the saver's thread: the finish frame does no disk work. The
  // score goes with the files: if the set could not be written, the stored
  // ghost is still the old run and keeps its score.
  const int score = Score;
  GhostSaver::of(engine()).save(std::move(manifest), std::move(files), [level, score](bool saved) {
    if (saved) sl::prefs().setInt(keys::Highscore(level), score);
  });
}

void CarPhysics::PlayRivalStart() {
  if (RivalGhost* rival = object().get<RivalGhost>()) rival->play();
}

void CarPhysics::PlayRecordingStart() {
  PlayRecording();
  IsGhostStart = true;
}

void CarPhysics::PlayRecording() {
  Ghost* g = object().get<Ghost>();
  if (g) g->playGhostRecording();
  for (const auto& w : wheel) {
    if (TyreGhost* tg = wheelRecorder(w)) tg->playGhostRecording();
  }
  if (sl::Object* car = g ? g->theGhost.get() : nullptr) car->setActive(true);
}

void CarPhysics::ghostOverlap(bool inside) {
  if (Tyers* tyers = ghostCarOf(object().get<Ghost>())) tyers->showOverlap(inside);
}

}  // namespace game
