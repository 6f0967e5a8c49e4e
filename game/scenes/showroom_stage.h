#pragma once

namespace sl {
class Object;
}

namespace game {

// The garage's stage round the turntable: a polished floor, a curved
// backdrop with light strips all round (the camera orbits), and an overhead
// light rig whose lamps throw pools of light onto the turntable. Visual
// only: nothing here collides or is read by the garage's logic.
void buildShowroomStage(sl::Object& world);

}  // namespace game
