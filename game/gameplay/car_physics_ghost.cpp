#include "game/gameplay/car_physics.h"

namespace game {

// Recording and playback arrive with the ghost recorders; until then a run
// is simply not recorded.
void CarPhysics::StartRecording() {}
void CarPhysics::StopRecording() {}
void CarPhysics::PlayRecordingStart() {}
void CarPhysics::PlayRecording() {}
void CarPhysics::ghostFirstFrame() {}
void CarPhysics::ghostOverlap(bool) {}

}  // namespace game
