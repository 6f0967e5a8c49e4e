#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"

namespace sl {

class Component;
class Engine;

// A scene object: name, tag, active flag, a place in the hierarchy, a local
// transform and the components that give it behaviour. Created and destroyed
// only through the Engine, which owns the roots; an object owns its children
// and components.
class Object : public RefTarget {
 public:
  ~Object() override;

  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // Survives scene switches; only meaningful on a root.
  bool persistent() const { return persistent_; }
  void setPersistent(bool p) { persistent_ = p; }
  bool destroyPending() const { return destroyPending_; }

  // Hierarchy.
  Object* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Object* child(size_t i) const { return children_[i].get(); }
  Object* findChild(std::string_view name) const;
  // "A/B/C" below this object; inactive objects included.
  Object* find(std::string_view path) const;
  // Reparents; keepWorld keeps the world pose (detach keeps it too).
  void setParent(Object* parent, bool keepWorld = true);
  void detach() { setParent(nullptr, true); }
  size_t siblingIndex() const;
  void setSiblingIndex(size_t index);
  std::string path() const;

  // Local transform.
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    moved();
  }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    moved();
  }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    moved();
  }
  void setLocalEuler(const glm::vec3& degrees);
  glm::vec3 localEuler() const;

  // World transform, derived from the parents and kept until this object or
  // one above it moves.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  glm::mat4 worldMatrix() const;
  void setPosition(const glm::vec3& world);
  void setRotation(const glm::quat& world);
  void setEuler(const glm::vec3& degrees);
  glm::vec3 euler() const;
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  // The world position, rotation and scale together, for code that turns
  // several points into or out of one object's space: the results are those
  // of transformPoint and inverseTransformPoint to the bit.
  struct Pose {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };
  const Pose& worldPose() const {
    if (!poseKept_) keepPose();
    return pose_;
  }
  static glm::vec3 transformPoint(const Pose& pose, const glm::vec3& local);
  static glm::vec3 inverseTransformPoint(const Pose& pose, const glm::vec3& world);
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }
  void translate(const glm::vec3& delta) { setPosition(position() + delta); }
  void lookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

  // Components. add() runs the creation hooks at once when the object is
  // active (or at the end of the build it is part of).
  template <class T, class... Args>
  T& add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  // The first component that is a T. Remembered by type until the object's
  // components change: game code asks the same objects for the same few
  // components every frame, and each dynamic_cast that fails compares type
  // names.
  template <class T>
  T* get() const {
    const std::type_info* type = &typeid(T);
    for (const Found& f : found_) {
      if (f.type == type) return static_cast<T*>(const_cast<void*>(f.component));
    }
    T* hit = nullptr;
    for (auto& c : components_) {
      if ((hit = dynamic_cast<T*>(c.get()))) break;
    }
    found_[foundNext_] = {type, hit};
    foundNext_ = static_cast<uint8_t>((foundNext_ + 1) % found_.size());
    return hit;
  }
  // Depth-first, this object first; includeInactive as the name says.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = get<T>()) return t;
    for (auto& c : children_) {
      if (auto* t = c->template getInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (auto& c : children_) c->template getAllInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* getInParent() const {
    for (const Object* o = this; o; o = o->parent_) {
      if (auto* t = o->get<T>()) return t;
    }
    return nullptr;
  }
  size_t componentCount() const { return components_.size(); }
  Component* component(size_t i) const { return components_[i].get(); }

 private:
  friend class Engine;
  Object(Engine& engine, std::string name);
  void attach(std::unique_ptr<Component> c);
  void componentsChanged() { found_ = {}; }
  // Drops the kept world pose here and below. A kept pose below a dropped
  // one never exists (a pose is kept only after its parent's), so the walk
  // stops where poses are already dropped.
  void moved() {
    if (poseKept_) dropPose();
  }
  void dropPose();
  void keepPose() const;

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool persistent_ = false;
  bool destroyPending_ = false;
  Object* parent_ = nullptr;
  // Places in the engine's name and tag indexes (npos: not listed).
  size_t nameSlot_ = static_cast<size_t>(-1);
  size_t tagSlot_ = static_cast<size_t>(-1);
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  struct Found {
    const std::type_info* type = nullptr;
    const void* component = nullptr;
  };
  mutable std::array<Found, 8> found_{};
  mutable uint8_t foundNext_ = 0;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable Pose pose_{};
  mutable bool poseKept_ = false;
};

}  // namespace sl
