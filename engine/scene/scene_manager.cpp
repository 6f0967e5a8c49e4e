/*
 * Keeps a table of named scene builders and a queue of pending loads, and replaces the running
 * scene once the front load is ready. The frame calls advance(), which adds time to the front load
 * alone, so one held by allowSwitch keeps later ones waiting. Caller and queue share the load
 * record, through which the caller allows the switch and sees progress.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace sl {

void SceneManager::registerScene(std::string name, Builder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::hasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::shared_ptr<SceneLoad> SceneManager::loadAsync(std::string_view name, bool allowSwitch) {
  if (!hasScene(name)) {
    log::error("Scene \"" + std::string(name) + "\" is not registered; staying in \"" + current_ + "\"");
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->name = std::string(name);
  load->allowSwitch = allowSwitch;
  queue_.push_back(load);
  return load;
}

bool SceneManager::load(std::string_view name) {
  auto l = loadAsync(name, true);
  if (!l) return false;
  l->elapsed = loadSeconds_;
  l->progress = kHeldProgress;
  return true;
}

void SceneManager::advance(double realDelta) {
  if (queue_.empty()) return;
  auto head = queue_.front();
  head->elapsed += realDelta;
  float p = loadSeconds_ <= 0.0 ? kHeldProgress
                                : static_cast<float>(kHeldProgress * std::min(1.0, head->elapsed / loadSeconds_));
  // Progress does not fall when loadSeconds_ is raised midway: 0.1 s of 0.25 s gives 0.36, and
  // that stays until the new ratio passes it.
  head->progress = std::max(head->progress, p);
  if (head->progress < kHeldProgress || !head->allowSwitch) return;
  // Popped and marked done before the switch, so a builder that queues loads or asks loading() no
  // longer meets this one.
  queue_.pop_front();
  head->progress = 1.0f;
  head->done = true;
  switchNow(head->name);
}

bool SceneManager::switchNow(std::string_view name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    log::error("Scene \"" + std::string(name) + "\" is not registered; staying in \"" + current_ + "\"");
    return false;
  }
  Builder builder = it->second;  // a copy: the builder may register scenes
  engine_.clearScene();
  current_ = std::string(name);
  engine_.beginBuild();
  builder(engine_);
  engine_.endBuild();
  return true;
}

}  // namespace sl
