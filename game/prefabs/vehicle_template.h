#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

// The template settings a vehicle brings to a level, under the names the
// vehicle's game behaviour uses, which copies them when it is added.
struct VehicleTemplate : sl::Component {
  sl::Ref<sl::Object> TargetObj;    // follow camera's usual target
  sl::Ref<sl::Object> TargetFront;  // the other camera view's target
  sl::Ref<sl::Object> StartPos;     // children: opening flight, last = opening pose
  sl::Ref<sl::Object> EndPos;       // children: the orbit after the finish
  sl::Ref<sl::Object> TempPosBox;   // where broken boxes drop their debris
  sl::Ref<sl::Object> AfterBurner;  // nitro flame, hidden until nitro runs
  sl::Ref<sl::MeshRenderer> Brakes;
  sl::MaterialPtr LightOn;   // brake lights dark (brake released)
  sl::MaterialPtr LightOff;  // brake lights lit (brake held)
  bool IsStart = true;
  std::string GhostName;
  float minFOV = 60.0f;
  float MaxFOV = 75.0f;
  std::vector<sl::Ref<sl::Object>> wheel;  // FL, FR, RL, RR
};

}  // namespace game
