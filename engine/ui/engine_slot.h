#pragma once

#include <limits>
#include <map>
#include <memory>

#include "engine/core/engine.h"
#include "engine/time/sequence.h"

namespace sl {

// One system of type T per engine, owned here and added to that engine's
// frame. It goes away with the engine by itself: an ownerless sequence holds
// a guard whose destruction uninstalls it. The engine stops its sequences
// after its objects are gone, so their teardown hooks (onDisable, onDestroy)
// still reach the system.
template <class T>
class EngineSlot {
 public:
  static T& install(Engine& engine) {
    auto& slots = map();
    if (auto it = slots.find(&engine); it != slots.end()) return *it->second;
    auto owned = std::make_unique<T>(engine);
    T& system = *owned;
    slots.emplace(&engine, std::move(owned));
    engine.addSystem(&system);
    engine.sequences().start(nullptr, keepUntilEngineEnds(&engine));
    return system;
  }

  static T* find(const Engine& engine) {
    auto& slots = map();
    auto it = slots.find(const_cast<Engine*>(&engine));
    return it == slots.end() ? nullptr : it->second.get();
  }

  static void uninstall(Engine& engine) {
    auto& slots = map();
    auto it = slots.find(&engine);
    if (it == slots.end()) return;
    engine.removeSystem(it->second.get());
    std::unique_ptr<T> doomed = std::move(it->second);
    slots.erase(it);
  }

 private:
  struct Guard {
    Engine* engine;
    ~Guard() { uninstall(*engine); }
  };

  static Seq keepUntilEngineEnds(Engine* engine) {
    Guard guard{engine};
    // Never resumes; destroyed with the engine's sequences.
    co_await waitRealSeconds(std::numeric_limits<double>::infinity());
  }

  static std::map<Engine*, std::unique_ptr<T>>& map() {
    static std::map<Engine*, std::unique_ptr<T>> slots;
    return slots;
  }
};

}  // namespace sl
