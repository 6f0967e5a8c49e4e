#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

// The painted parts of a vehicle. Every renderer listed shares one paint
// material, so a colour or texture set here shows on the whole body.
class VehicleLook : public sl::Component {
 public:
  std::vector<sl::Ref<sl::MeshRenderer>> paintRenderers;
  sl::MaterialPtr paint;

  glm::vec4 color() const { return paint ? paint->color() : glm::vec4(1.0f); }
  void setColor(const glm::vec4& color);
  // A texture name as the renderer knows them; empty for plain paint.
  std::string texture() const { return paint ? paint->texture() : std::string(); }
  void setTexture(const std::string& texture);
};

}  // namespace game
