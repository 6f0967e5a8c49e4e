/*
 * Keeps enabled mesh renderers in one shared list, joined in onEnable() and left in onDisable() or
 * on destruction, and fills their material slots.
 */
#include "engine/render/mesh_renderer.h"

namespace sl {
namespace {
std::vector<MeshRenderer*>& liveList() {
  static std::vector<MeshRenderer*> list;
  return list;
}
}  // namespace

MeshRenderer::~MeshRenderer() { unlist(); }

const std::vector<MeshRenderer*>& MeshRenderer::live() { return liveList(); }

void MeshRenderer::setMaterial(MaterialPtr material) {
  if (materials_.empty()) materials_.push_back(std::move(material));
  else materials_.front() = std::move(material);
}

void MeshRenderer::setMaterial(size_t slot, MaterialPtr material) {
  // With one material A, setting slot 2 leaves A, A and the new one; an empty list is padded with
  // null instead.
  if (slot >= materials_.size()) materials_.resize(slot + 1, materials_.empty() ? nullptr : materials_.back());
  materials_[slot] = std::move(material);
}

void MeshRenderer::onEnable() {
  joinLiveList(liveList(), *this, &MeshRenderer::liveIndex_);
}

void MeshRenderer::onDisable() { unlist(); }

void MeshRenderer::unlist() {
  leaveLiveList(liveList(), *this, &MeshRenderer::liveIndex_);
}

}  // namespace sl
