#pragma once

#include "game/ghost/ghost.h"

namespace game {

// The wheel recorder, on one wheel object of the player vehicle; its
// theGhost is the ghost car's matching wheel, set by CarPhysics.
class TyreGhost : public GhostRecorder<GhostShot1> {
 public:
  // Spawns "Ghost" + level; nothing in the game calls it (the body recorder
  // spawns the ghost car).
  void CreateGhost();
  // Shows this wheel's ghost wheel.
  void playGhostRecording();

 protected:
  std::filesystem::path ghostFile() const override;
  // The vehicle is the wheel's grandparent (Wheels/FL under the vehicle).
  bool vehicleActive() const override;
  sl::Object* ghostCar() const override;
};

}  // namespace game
