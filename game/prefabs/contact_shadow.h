#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace game {

// A soft dark patch on the ground under a car, so it sits on the road
// instead of floating over it where no sun shadow is drawn. Each frame it
// looks straight down from the car, lies on what it finds there and fades
// and spreads as the car rises off it.
class ContactShadow : public sl::Component {
 public:
  sl::Ref<sl::Object> blob;
  sl::MaterialPtr material;
  float opacity = 0.6f;
  // Ghosts cast no sun shadow, so theirs stays at every quality level.
  bool withSunShadows = false;

  void lateUpdate() override;
};

// The patch's mesh: a rounded rectangle of the given half sizes, dark in
// the middle and fading out past the edge.
sl::MeshPtr contactShadowMesh(float halfWidth, float halfLength);
sl::MaterialPtr contactShadowMaterial(float opacity);
// Adds the patch and its component to a car (the car's own rigid body, if
// any, is not what it lands on).
ContactShadow& addContactShadow(sl::Object& car, float width, float length, float opacity, bool withSunShadows);

}  // namespace game
