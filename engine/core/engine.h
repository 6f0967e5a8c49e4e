#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"
#include "engine/time/sequence.h"

namespace sl {

// A module that takes part in the frame (physics, tweens, UI events, the
// renderer, the store). Each hook runs at its place in Engine::frame.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void onInput() {}                 // after input events are applied
  virtual void onFixedStep(float /*dt*/) {}  // after the components' fixed updates
  virtual void onAnimate() {}                // after sequences: tweens, clips
  virtual void onRender() {}
  virtual void onEndFrame() {}               // after deferred destroys
  virtual void onSceneCleared() {}           // the old scene is gone, the new not built yet
};

using PrefabBuilder = std::function<void(Object& root)>;

class Engine {
 public:
  struct Options {
    bool headless = true;
    std::string dataDir;  // empty: the platform default
    // False for a run that never draws: courses build empty render meshes
    // (colliders and triggers as ever).
    bool renderMeshes = true;
  };
  explicit Engine(Options options);
  Engine() : Engine(Options{}) {}
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that is running; game code reaches the platform through it.
  static Engine& current();
  static bool hasCurrent();

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  SequenceScheduler& sequences() { return sequences_; }
  SceneManager& scenes() { return scenes_; }
  Input& input() { return input_; }
  Platform& platform() { return platform_; }
  bool headless() const { return options_.headless; }
  bool renderMeshes() const { return options_.renderMeshes; }

  // Objects. Created active, as roots unless a parent is given.
  Object& create(std::string name, Object* parent = nullptr);
  // Deferred to the end of the frame; references read empty from then on.
  void destroy(Object& object);
  void destroy(Component& component);

  // Between beginBuild and endBuild, creation hooks wait so that a builder
  // can set fields first; endBuild runs them in the order things were added.
  void beginBuild();
  void endBuild();

  // Queries, answered from name and tag indexes (in hierarchy order where
  // several objects match), so a per-frame lookup costs no scene walk.
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  // "Root/Child/Leaf"; inactive objects included.
  Object* findPath(std::string_view path) const;
  // First active object of that name, depth-first over the roots.
  Object* findActiveByName(std::string_view name) const;
  Object* findAnyByName(std::string_view name) const;
  const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
  // Counts changes to the hierarchy's shape: objects made, destroyed,
  // reparented or reordered, components added or removed (not activation,
  // not transforms), so what depends on the shape alone can be kept.
  uint64_t structureRevision() const { return structureRevision_; }
  // Counts objects activated or deactivated and components enabled or
  // disabled, for what depends on what is switched on.
  uint64_t activationRevision() const { return activationRevision_; }

  // Prefabs.
  void registerPrefab(std::string name, PrefabBuilder builder);
  bool hasPrefab(std::string_view name) const;
  Object* spawn(std::string_view name, const glm::vec3& position = glm::vec3(0.0f),
                const glm::quat& rotation = glm::quat(1, 0, 0, 0), Object* parent = nullptr);

  // Systems the engine owns, one per type, built with (Engine&) and
  // destroyed after every object is gone, so teardown hooks still reach them.
  template <class T>
  T& install() {
    if (T* existing = system<T>()) return *existing;
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    owned_.emplace_back(std::move(owned));
    addSystem(&ref);
    return ref;
  }
  template <class T>
  T* system() const {
    for (auto& s : owned_) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
  }
  // Systems owned elsewhere; they must outlive the engine's last frame.
  void addSystem(EngineSystem* system);
  void removeSystem(EngineSystem* system);

  // One frame of the loop with the given real frame time.
  void frame(double realDelta);

  // Trigger notifications, called by the physics system after its step.
  void sendTriggerEnter(Object& a, Object& b);
  void sendTriggerStay(Object& a, Object& b);
  void sendTriggerExit(Object& a, Object& b);

  // Destroys every non-persistent root at once (used by the scene switch).
  void clearScene();

  size_t componentCount() const { return components_.size(); }

 private:
  friend class Object;
  friend class Component;

  // Every object is listed under its name and, unless "Untagged", its tag.
  struct ObjectIndex {
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<Object*>, Hash, std::equal_to<>> lists;
    const std::vector<Object*>* find(std::string_view key) const;
  };
  void index(Object& o, bool tag);
  void unindex(Object& o, bool tag);
  // The first of the objects that pass `pred`, depth-first over the roots.
  template <class Pred>
  Object* firstInHierarchy(const std::vector<Object*>* list, Pred&& pred) const;

  void attached(Component& c);
  // The per-hook lists hold only live, started components that override the
  // hook, so hidden ones cost nothing per frame.
  void listHooks(Component& c);
  void unlistHooks(Component& c);
  void compactHookLists();
  template <int List, uint8_t Bit, void (Component::*Hook)()>
  void runHookList();
  void activate(Component& c);
  void deactivate(Component& c);
  void propagateActive(Object& o, bool parentActive);
  void destroyNow(Object& o);
  void destroyComponentNow(Component& c);
  template <class Fn>
  void forEach(Fn&& fn) const;
  template <class Pred>
  Object* findFirst(Pred&& pred) const;
  void runStarts();
  void sendTrigger(Object& receiver, Object& other, void (Component::*hook)(Object&));
  void processDestroys();

  Options options_;
  Clock clock_;
  SequenceScheduler sequences_{clock_};
  Platform platform_;
  Input input_;
  SceneManager scenes_{*this};
  std::vector<std::unique_ptr<Object>> roots_;
  ObjectIndex names_;
  ObjectIndex tags_;
  std::vector<Component*> components_;  // creation order; nulls compacted at frame end
  std::vector<Component*> hookLists_[3];
  bool hookListsDirty_ = false;
  bool componentsDirty_ = false;
  uint64_t structureRevision_ = 0;
  uint64_t activationRevision_ = 0;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingActivation_;
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<Ref<Component>> destroyComponentQueue_;
  int buildDepth_ = 0;
  std::map<std::string, PrefabBuilder, std::less<>> prefabs_;
  std::vector<EngineSystem*> systems_;
  std::vector<std::unique_ptr<EngineSystem>> owned_;
};

}  // namespace sl
