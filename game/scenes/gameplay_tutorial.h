#pragma once

namespace sl {
class Object;
}

namespace game {

// The instruction panel over the first level's start, with its looping
// arrow hint towards the gas pedal; shown until the player has closed it
// once ("GameTutorial").
void buildInstructionPanel(sl::Object& canvas);

}  // namespace game
