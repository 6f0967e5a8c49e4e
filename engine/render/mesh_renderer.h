#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/live_list.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sl {

// Draws a mesh at its object's world transform. Visible while its object is
// active in the hierarchy and the component is enabled. Submesh i takes
// material i (the last one when there are fewer materials than submeshes).
// Only data: nothing is drawn, and no GL is touched, without a renderer.
class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh_(std::move(mesh)), materials_{std::move(material)} {}
  MeshRenderer(MeshPtr mesh, std::vector<MaterialPtr> materials)
      : mesh_(std::move(mesh)), materials_(std::move(materials)) {}
  ~MeshRenderer() override;

  const MeshPtr& mesh() const { return mesh_; }
  void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

  // The first material (the one a single-material renderer has).
  MaterialPtr material() const { return materials_.empty() ? nullptr : materials_.front(); }
  void setMaterial(MaterialPtr material);
  const std::vector<MaterialPtr>& materials() const { return materials_; }
  void setMaterials(std::vector<MaterialPtr> materials) { materials_ = std::move(materials); }
  // Puts a material in slot i, growing the list with the last one if needed.
  void setMaterial(size_t slot, MaterialPtr material);

  // A cheaper stand-in drawn once the mesh's centre is farther from the
  // camera than `distance` (same footprint and submesh layout).
  void setFarMesh(MeshPtr mesh, float distance) {
    farMesh_ = std::move(mesh);
    farDistance_ = distance;
  }
  const MeshPtr& farMesh() const { return farMesh_; }
  float farDistance() const { return farDistance_; }
  // The mesh to draw seen from `distance` metres.
  const MeshPtr& meshAt(float distance) const { return farMesh_ && distance > farDistance_ ? farMesh_ : mesh_; }
  // A lighter stand-in (same submesh layout) drawn at every distance where
  // the quality level asks for light meshes: for what is always near the
  // camera (the car's own wheels), or mostly hidden (props far below).
  void setLightMesh(MeshPtr mesh) { lightMesh_ = std::move(mesh); }
  const MeshPtr& lightMesh() const { return lightMesh_; }

  // Drawn after the other opaque meshes whatever its distance: for what
  // they mostly hide (the ground far below a course), whose pixels the
  // depth test then drops unshaded. Its centre's distance says nothing
  // about that.
  bool background() const { return background_; }
  void setBackground(bool on) { background_ = on; }

  bool castShadows() const { return castShadows_; }
  void setCastShadows(bool on) { castShadows_ = on; }

  bool visible() const { return isActiveAndEnabled() && mesh_ != nullptr; }

  // Every renderer that is active and enabled now, in no particular order.
  static const std::vector<MeshRenderer*>& live();

  void onEnable() override;
  void onDisable() override;

 private:
  void unlist();

  MeshPtr mesh_;
  MeshPtr farMesh_;
  MeshPtr lightMesh_;
  float farDistance_ = 0.0f;
  std::vector<MaterialPtr> materials_;
  bool castShadows_ = true;
  bool background_ = false;
  size_t liveIndex_ = kNotListed;
};

}  // namespace sl
