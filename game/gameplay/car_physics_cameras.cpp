/*
 * Moves the cameras of the opening and the end flight along their waypoints at a fixed speed, one
 * step per call. The walk's position is kept apart from the camera's: pathOf() hands it out, the
 * step moves it, and show() puts the camera at it or short of it, depending on the scenery. So a
 * camera pulled in by a wall does not hold the walk back. The last step of each flight sets the
 * flags by which the run goes on.
 */
#include "game/gameplay/car_physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/game_manager.h"

namespace game {

glm::vec3 CarPhysics::clearOfScenery(const glm::vec3& path, float& shortfall, float dt) {
  sl::PhysicsWorld* world = sl::PhysicsWorld::of(engine());
  const glm::vec3 eye = object().position() + object().up() * 1.2f;
  const glm::vec3 to = path - eye;
  const float length = glm::length(to);
  constexpr float kClosest = 2.5f;  // nearer, the camera would sit in the car
  if (!world || length < kClosest) {
    shortfall = 0.0f;
    return path;
  }
  constexpr float kRadius = 0.45f;  // as the driving camera's clearance
  float blocked = 0.0f;
  if (auto hit = world->sphereCast(eye, to, kRadius, length, sl::QueryTriggers::Ignore, sl::QueryBodies::StaticOnly,
                                   body_.get())) {
    // With the path 10 m from the eye and a hit at 6.05 m, 4 m are blocked and the camera stands 6
    // m away.
    blocked = length - std::max(hit->distance - 0.05f, kClosest);
  }
  // In at once, back out eased.
  if (blocked >= shortfall) {
    shortfall = blocked;
  } else {
    // Eased by time, not by step count: a shortfall of 4 with nothing blocked is about 3.7 after
    // 0.02 s. Below a millimetre it snaps to 0, so the exact path is used again.
    shortfall = blocked + (shortfall - blocked) * std::exp(-4.0f * dt);
    if (shortfall < 1e-3f) shortfall = 0.0f;
  }
  if (shortfall <= 0.0f) return path;
  return eye + to * (std::max(length - shortfall, kClosest) / length);
}

// Returns a reference, so the caller's step is written straight into f.path.
glm::vec3& CarPhysics::pathOf(FlightCam& f, const sl::Object& cam) {
  if (!f.placed || !sameSpot(cam.position(), f.shown)) {
    f.path = cam.position();
    f.shortfall = 0.0f;
  }
  return f.path;
}

void CarPhysics::show(FlightCam& f, sl::Object& cam, float dt) {
  cam.setPosition(clearOfScenery(f.path, f.shortfall, dt));
  // Read back from the object, so that pathOf() does not take rounding in its transform for a move
  // from outside.
  f.shown = cam.position();
  f.placed = true;
}

void CarPhysics::startFlightStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  const int n = static_cast<int>(StartPosPoints.size());
  if (!gm || !gm->StartCam || n < 2) {
    IsStartMoveCam = false;
    return;
  }
  sl::Object& cam = *gm->StartCam;
  // Waypoint N - 2 follows the driving camera, so the flight ends where
  // driving starts.
  if (sl::Object* follow = StartPosPoints[static_cast<size_t>(n - 2)].get(); follow && gm->MainCam) {
    follow->setPosition(gm->MainCam->position());
    follow->setRotation(gm->MainCam->rotation());
  }
  cam.lookAt(object().position());
  const int last = n - 2;  // the walk covers waypoints 0 .. N - 2
  glm::vec3& at = pathOf(startFlight_, cam);
  sl::Object* target = StartPosPoints[static_cast<size_t>(index_Start)].get();
  if (target && !sameSpot(at, target->position())) {
    at = moveTowards(at, target->position(), CamSpeedStart * dt);
    // Turns to the next waypoint only on arrival; what is left of the step is not carried over.
    if (sameSpot(at, target->position()) && index_Start < last) ++index_Start;
  }
  show(startFlight_, cam, dt);
  target = StartPosPoints[static_cast<size_t>(index_Start)].get();
  if (index_Start >= last && target && sameSpot(at, target->position())) {
    IsStartMoveCam = false;
    if (gm->FadeScreen) gm->FadeScreen->setActive(true);
    // Comes before IsRecord is cleared below, as the flag decides whether the ghost is played.
    if (IsRecord) PlayRecordingStart();
    PlayRivalStart();
    IsRecord = false;
    sl::log::info("Start Transition Ends here.");
  }
}

void CarPhysics::endFlightStep(float dt) {
  GameManager* gm = GameManager::instance.get();
  const int m = static_cast<int>(EndPosPoints.size());
  if (!gm || !gm->EndingCam || m == 0) {
    IsMoveCam = false;
    return;
  }
  sl::Object& cam = *gm->EndingCam;
  cam.lookAt(object().position());
  glm::vec3& at = pathOf(endFlight_, cam);
  sl::Object* target = EndPosPoints[static_cast<size_t>(index)].get();
  if (target && !sameSpot(at, target->position())) {
    at = moveTowards(at, target->position(), CamSpeed * dt);
    if (sameSpot(at, target->position()) && index < m - 1) ++index;
  }
  show(endFlight_, cam, dt);
  target = EndPosPoints[static_cast<size_t>(index)].get();
  if (index >= m - 1 && target && sameSpot(at, target->position())) {
    IsMoveCam = false;
    // Without this, fixedUpdate() would find IsStop still set and start the flight again.
    IsEnd = true;
    sl::log::info("Level Complete");
    startSequence(waitForComplete());
  }
}

}  // namespace game
