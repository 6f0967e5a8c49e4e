#pragma once

#include "engine/core/component.h"

namespace game {

// A marker on effect templates; it carries no behaviour.
class PEDestoryTimed : public sl::Component {};

}  // namespace game
