/*
 * Keeps the scene tree: each object sits in its parent's child list, or in the engine's roots when
 * it has no parent. Only local transforms are stored as truth; world poses are worked out from the
 * parents on demand and kept. Code that changes a local value or the parent must therefore call
 * moved() afterwards, which drops the kept poses from there down. World-space setters convert into
 * the parent's space first. Changes of name, tag, activation and structure are also reported to
 * the engine.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace sl {

Object::Object(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Object::~Object() = default;

void Object::setName(std::string name) {
  if (name == name_) return;
  // Taken out while the old name still stands and put back under the new one. The flag is false
  // for names and true for tags, as in setTag().
  engine_->unindex(*this, false);
  name_ = std::move(name);
  engine_->index(*this, false);
}

void Object::setTag(std::string tag) {
  if (tag == tag_) return;
  engine_->unindex(*this, true);
  tag_ = std::move(tag);
  engine_->index(*this, true);
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ++engine_->activationRevision_;
  // A root counts as having an active parent, so its own flag decides.
  engine_->propagateActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

Object* Object::findChild(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  return nullptr;
}

// For "A/B" the first round finds child A and leaves "B", and the second finds B and stops. An
// empty path gives this object itself.
Object* Object::find(std::string_view path) const {
  const Object* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    at = at->findChild(head);
    if (!at) return nullptr;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(at);
}

std::string Object::path() const {
  std::string p = name_;
  for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

size_t Object::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return i;
  }
  return 0;
}

void Object::setSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : engine_->roots_;
  size_t from = siblingIndex();
  auto owned = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  // The index counts places after the removal: in [A, B, C], moving A to 1 gives [B, A, C], and
  // any index above 2 puts it last.
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
  ++engine_->structureRevision_;
}

void Object::setParent(Object* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Walks up from the new parent. Meeting this object would close a loop and cut the branch off
  // from the roots; with asserts compiled out the call returns with nothing changed.
  for (Object* p = parent; p; p = p->parent_) {
    assert(p != this && "an object cannot become its own descendant");
    if (p == this) return;
  }
  // Read before relinking, as the world pose depends on the current parent.
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();

  auto& from = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  assert(it != from.end());
  std::unique_ptr<Object> owned = std::move(*it);
  from.erase(it);
  auto& to = parent ? parent->children_ : engine_->roots_;
  to.push_back(std::move(owned));
  parent_ = parent;
  // The local values are unchanged, but the pose kept under the old parent no longer holds.
  moved();
  ++engine_->structureRevision_;

  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // Divides by the size of the parent's scale, at least 1e-6, and puts its sign back: world 6
    // under parent -2 gives 6 / 2 * -1 = -3. A parent scale of 0 gives 0, not infinity.
    localScale_ = worldScale / glm::max(glm::abs(parentScale), glm::vec3(1e-6f)) * glm::sign(parentScale);
    moved();
  }
  engine_->propagateActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::setLocalEuler(const glm::vec3& degrees) {
  localRotation_ = glm::quat(glm::radians(degrees));
  moved();
}

glm::vec3 Object::localEuler() const { return glm::degrees(glm::eulerAngles(localRotation_)); }

glm::mat4 Object::worldMatrix() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  // Multiplied up to the root on every call, not kept. Uneven scale above a rotation shears this
  // matrix, which a Pose cannot express.
  return parent_ ? parent_->worldMatrix() * local : local;
}

// The same operations in the same order as asking the parent for its
// position, rotation and scale in turn, so the same bits; each ancestor's
// pose is worked out once and kept until something above or at it moves.
void Object::keepPose() const {
  if (!parent_) {
    pose_ = {localPosition_, localRotation_, localScale_};
  } else {
    // Asking the parent first fills in poses from the root down, which moved() relies on. With a
    // parent at x = 10 and scale 2, unrotated, local x = 1 lands at 12.
    const Pose& p = parent_->worldPose();
    pose_.position = p.position + p.rotation * (p.scale * localPosition_);
    pose_.rotation = p.rotation * localRotation_;
    pose_.scale = p.scale * localScale_;
  }
  poseKept_ = true;
}

void Object::dropPose() {
  // Cleared before the children are visited; each child's moved() goes deeper only if that child
  // has a kept pose.
  poseKept_ = false;
  for (auto& c : children_) c->moved();
}

glm::vec3 Object::position() const { return worldPose().position; }

glm::quat Object::rotation() const { return worldPose().rotation; }

glm::vec3 Object::lossyScale() const { return worldPose().scale; }

glm::vec3 Object::transformPoint(const Pose& p, const glm::vec3& local) {
  return p.position + p.rotation * (p.scale * local);
}

glm::vec3 Object::inverseTransformPoint(const Pose& p, const glm::vec3& world) {
  const glm::vec3& s = p.scale;
  // An axis scaled to 0 is divided by 1 instead, so the result stays finite.
  glm::vec3 safe = glm::vec3(s.x == 0 ? 1 : s.x, s.y == 0 ? 1 : s.y, s.z == 0 ? 1 : s.z);
  return (glm::inverse(p.rotation) * (world - p.position)) / safe;
}

glm::vec3 Object::transformPoint(const glm::vec3& local) const { return transformPoint(worldPose(), local); }

glm::vec3 Object::inverseTransformPoint(const glm::vec3& world) const {
  return inverseTransformPoint(worldPose(), world);
}

void Object::setPosition(const glm::vec3& world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  moved();
}

void Object::setRotation(const glm::quat& world) {
  // Normalised so that rounding does not build up over repeated turns.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  moved();
}

void Object::setEuler(const glm::vec3& degrees) { setRotation(glm::quat(glm::radians(degrees))); }

glm::vec3 Object::euler() const { return glm::degrees(glm::eulerAngles(rotation())); }

void Object::lookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - position();
  // A target at the object's own position gives no direction to normalise, so the rotation stays
  // as it is.
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  // Within about 0.8 degrees of up, the sideways axis would nearly vanish. Looking straight up
  // with the default up therefore uses +Z.
  glm::vec3 u = std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
  // Our forward is +Z; glm::quatLookAt looks down -Z.
  setRotation(glm::quatLookAtLH(dir, u));
}

void Object::attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  // Taken before the move, which leaves c empty.
  Component& ref = *c;
  components_.push_back(std::move(c));
  // get() remembers misses too, so without this it could go on returning null for the type just
  // added.
  componentsChanged();
  ++engine_->structureRevision_;
  engine_->attached(ref);
}

}  // namespace sl
