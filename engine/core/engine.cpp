/*
 * Owns the object tree and drives every component through its life: awake, enable, start,
 * per-frame hooks, disable and destroy. Creation and activation feed queues of weak references,
 * which frame() and endBuild() drain, so an entry whose target died is skipped. Lists that are
 * walked while hooks run get holes instead of erasures, and the holes are closed once the walk is
 * over. Name and tag indexes answer lookups, with hierarchy order worked out only when asked for.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/live_list.h"
#include "engine/core/log.h"

namespace sl {
namespace {
Engine* g_current = nullptr;

constexpr std::string_view kUntagged = "Untagged";

int depthOf(const Object* o) {
  int d = 0;
  for (; o->parent(); o = o->parent()) ++d;
  return d;
}

// Whether a comes before b depth-first over the roots (an ancestor comes
// before its descendants).
bool precedes(const Object* a, const Object* b) {
  // The depths are kept twice: one pair counts down while climbing, the other settles the ancestor
  // case.
  int da = depthOf(a), db = depthOf(b);
  const int depthA = da, depthB = db;
  const Object* x = a;
  const Object* y = b;
  for (; da > db; --da) x = x->parent();
  for (; db > da; --db) y = y->parent();
  // Once level, meeting at one object means one is the other's ancestor, and the shallower comes
  // first. An object compared with itself gives false, as std::sort requires.
  if (x == y) return depthA < depthB;
  // Climbs until both are siblings. Two roots share the null parent, so the loop ends there at the
  // latest.
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return x->siblingIndex() < y->siblingIndex();
}
}  // namespace

Engine::Engine(Options options) : options_(std::move(options)) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  platform_.setOpenUrls(!options_.headless);
  if (!options_.dataDir.empty()) {
    platform_.setDataDir(options_.dataDir);
  }
}

Engine::~Engine() {
  // Copied first, because destroyNow() erases from roots_.
  std::vector<Object*> all;
  for (auto& r : roots_) all.push_back(r.get());
  for (Object* o : all) destroyNow(*o);
  sequences_.stopAll();
  // Systems go in reverse order of installation, each leaving the frame's list before it is freed.
  while (!owned_.empty()) {
    removeSystem(owned_.back().get());
    owned_.pop_back();
  }
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
  assert(g_current);
  return *g_current;
}

bool Engine::hasCurrent() { return g_current != nullptr; }

Object& Engine::create(std::string name, Object* parent) {
  std::unique_ptr<Object> owned(new Object(*this, std::move(name)));
  Object& obj = *owned;
  obj.parent_ = parent;
  obj.activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  // A child made under a doomed parent is doomed too; attached() passes the mark on, so its
  // components are not woken.
  if (parent && parent->destroyPending_) obj.destroyPending_ = true;
  (parent ? parent->children_ : roots_).push_back(std::move(owned));
  ++structureRevision_;
  index(obj, false);
  return obj;
}

// A list stays in the map after its last object leaves, so an empty one counts as not found.
const std::vector<Object*>* Engine::ObjectIndex::find(std::string_view key) const {
  auto it = lists.find(key);
  return it == lists.end() || it->second.empty() ? nullptr : &it->second;
}

void Engine::index(Object& o, bool tag) {
  if (tag && o.tag_ == kUntagged) return;
  auto& lists = (tag ? tags_ : names_).lists;
  const std::string& key = tag ? o.tag_ : o.name_;
  auto it = lists.find(key);
  if (it == lists.end()) it = lists.emplace(key, std::vector<Object*>{}).first;
  joinLiveList(it->second, o, tag ? &Object::tagSlot_ : &Object::nameSlot_);
}

// Must run while the object still has the name or tag it was listed under, since that is the key
// used to find the list.
void Engine::unindex(Object& o, bool tag) {
  size_t& slot = tag ? o.tagSlot_ : o.nameSlot_;
  if (slot == kNotListed) return;
  auto& lists = (tag ? tags_ : names_).lists;
  auto it = lists.find(tag ? o.tag_ : o.name_);
  assert(it != lists.end() && slot < it->second.size() && it->second[slot] == &o);
  leaveLiveList(it->second, o, tag ? &Object::tagSlot_ : &Object::nameSlot_);
}

template <class Pred>
Object* Engine::firstInHierarchy(const std::vector<Object*>* list, Pred&& pred) const {
  if (!list) return nullptr;
  Object* best = nullptr;
  for (Object* o : *list) {
    // The cheap test goes first, so the climb through parents is made only for objects that pass.
    if (pred(*o) && (!best || precedes(o, best))) best = o;
  }
  return best;
}

void Engine::beginBuild() { ++buildDepth_; }

// Builds nest: only the outermost end runs the waiting activations.
void Engine::endBuild() {
  assert(buildDepth_ > 0);
  if (--buildDepth_ > 0) return;
  while (!pendingActivation_.empty()) {
    std::vector<Ref<Component>> batch;
    // Swapped out first, because a hook run below may open a build of its own, which adds to this
    // queue and drains it.
    batch.swap(pendingActivation_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      if (!c) continue;
      c->activationQueued_ = false;
      // The object may have been hidden since it was queued; showing it later activates the
      // component through propagateActive().
      if (c->object().activeInHierarchy()) activate(*c);
    }
  }
}

void Engine::attached(Component& c) {
  // Remembers its slot, so that destruction can blank the entry without a search.
  c.engineIndex_ = components_.size();
  components_.push_back(&c);
  if (c.object_->destroyPending_) c.destroyPending_ = true;
  if (c.object_->activeInHierarchy_) activate(c);
}

// Wakes a component once, then enables it and queues its first start(). A disabled component on an
// active object still gets awake(), but goes no further. Calling it for a live component does
// nothing more.
void Engine::activate(Component& c) {
  if (c.destroyPending_) return;
  if (buildDepth_ > 0) {
    if (!c.activationQueued_) {
      c.activationQueued_ = true;
      pendingActivation_.emplace_back(&c);
    }
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // awake() may have hidden the object or disabled the component.
  if (!c.object_->activeInHierarchy_ || !c.enabled_ || c.live_ || c.destroyPending_) return;
  c.live_ = true;
  // A component that has not started is listed by runStarts() instead, so no update comes before
  // its start().
  if (c.started_) listHooks(c);
  c.onEnable();
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStart_.emplace_back(&c);
  }
}

// Sequences stop even when the component is not live, since a disabled one may still own some.
void Engine::deactivate(Component& c) {
  sequences_.stopOwnedBy(&c);
  if (c.live_) {
    c.live_ = false;
    unlistHooks(c);
    c.onDisable();
  }
}

void Engine::listHooks(Component& c) {
  // The order here fixes the list numbers: 0 update, 1 fixed update, 2 late update. The
  // runHookList calls in frame() rely on it.
  static constexpr uint8_t kBits[3] = {Component::kHookUpdate, Component::kHookFixed, Component::kHookLate};
  for (int k = 0; k < 3; ++k) {
    // The index test keeps a component from being listed twice and so called twice in a frame.
    if ((c.hooks_ & kBits[k]) && c.hookIndex_[k] < 0) {
      c.hookIndex_[k] = static_cast<int>(hookLists_[k].size());
      hookLists_[k].push_back(&c);
    }
  }
}

void Engine::unlistHooks(Component& c) {
  for (int k = 0; k < 3; ++k) {
    if (c.hookIndex_[k] >= 0) {
      // Blanked rather than erased: a hook may get here while runHookList() walks this list, and
      // an erase would shift the entries it has yet to visit.
      hookLists_[k][static_cast<size_t>(c.hookIndex_[k])] = nullptr;
      c.hookIndex_[k] = -1;
      hookListsDirty_ = true;
    }
  }
}

// Closes the holes and renumbers what is left: with A, null, C the list becomes A, C, and C's
// index goes from 2 to 1. Must not run during a walk of the lists.
void Engine::compactHookLists() {
  if (!hookListsDirty_) return;
  for (int k = 0; k < 3; ++k) {
    auto& list = hookLists_[k];
    std::erase(list, nullptr);
    for (size_t i = 0; i < list.size(); ++i) list[i]->hookIndex_[k] = static_cast<int>(i);
  }
  hookListsDirty_ = false;
}

template <int List, uint8_t Bit, void (Component::*Hook)()>
void Engine::runHookList() {
  auto& list = hookLists_[List];
  // The length is fixed up front, so a component listed by a hook in this pass waits for the next
  // one. Indexing also survives the vector growing.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c) continue;
    // The base hook is called once and clears the bit; the next pass drops the entry here.
    if (!(c->hooks_ & Bit)) {
      // Not overridden after all (the base hook cleared its bit).
      list[i] = nullptr;
      c->hookIndex_[List] = -1;
      hookListsDirty_ = true;
      continue;
    }
    (c->*Hook)();
  }
}

void Engine::propagateActive(Object& o, bool parentActive) {
  bool now = parentActive && o.activeSelf_;
  // An unchanged state means nothing below changes either, so the walk stops. Showing the parent
  // of an object that is itself switched off ends here.
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  // Index loops: hooks may add components or children.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (now) {
      activate(c);
    } else {
      deactivate(c);
    }
  }
  for (size_t i = 0; i < o.children_.size(); ++i) {
    // Reads the flag again instead of using the local value, as a hook above may have switched
    // this object meanwhile.
    propagateActive(*o.children_[i], o.activeInHierarchy_);
  }
}

void Engine::destroy(Object& object) {
  if (object.destroyPending_) return;
  // The mark makes a second request a no-op and blocks activation while the object waits in the
  // queue.
  object.destroyPending_ = true;
  destroyQueue_.emplace_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  destroyComponentQueue_.emplace_back(&component);
}

namespace {
void collectSubtree(Object& o, std::vector<Object*>& out) {
  out.push_back(&o);
  for (size_t i = 0; i < o.childCount(); ++i) collectSubtree(*o.child(i), out);
}
}  // namespace

void Engine::destroyNow(Object& o) {
  // The whole subtree is marked before any hook runs, so no hook can activate a component that is
  // about to go.
  std::vector<Object*> subtree;
  collectSubtree(o, subtree);
  for (Object* x : subtree) {
    x->destroyPending_ = true;
    for (auto& c : x->components_) c->destroyPending_ = true;
  }
  for (Object* x : subtree) {
    // An index loop, since a hook may add components to this object and move the vector's storage.
    for (size_t i = 0; i < x->components_.size(); ++i) {
      Component& c = *x->components_[i];
      sequences_.stopOwnedBy(&c);
      if (c.live_) {
        c.live_ = false;
        unlistHooks(c);
        c.onDisable();
      }
      // A component that was never woken gets no onDestroy() either.
      if (c.awoken_) c.onDestroy();
    }
  }
  // Hooks may have added children or components; none may outlive this.
  subtree.clear();
  // The second pass calls no component hooks; it takes everything, late additions included, out of
  // the indexes and lists while the objects still exist.
  collectSubtree(o, subtree);
  for (Object* x : subtree) {
    unindex(*x, false);
    unindex(*x, true);
    for (auto& c : x->components_) {
      sequences_.stopOwnedBy(c.get());
      unlistHooks(*c);
      // Leaves a hole, so the other components' stored indexes stay right until the list is
      // compacted.
      components_[c->engineIndex_] = nullptr;
    }
  }
  componentsDirty_ = true;
  ++structureRevision_;
  auto& list = o.parent_ ? o.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&o](auto& p) { return p.get() == &o; });
  if (it != list.end()) list.erase(it);  // frees the subtree
}

void Engine::destroyComponentNow(Component& c) {
  sequences_.stopOwnedBy(&c);
  if (c.live_) {
    c.live_ = false;
    unlistHooks(c);
    c.onDisable();
  }
  if (c.awoken_) c.onDestroy();
  // Repeated because onDisable() or onDestroy() may have started a sequence, which would otherwise
  // be left with a freed owner.
  sequences_.stopOwnedBy(&c);
  unlistHooks(c);
  components_[c.engineIndex_] = nullptr;
  componentsDirty_ = true;
  Object& owner = *c.object_;
  auto& list = owner.components_;
  auto it = std::find_if(list.begin(), list.end(), [&c](auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);  // frees c
  owner.componentsChanged();
  ++structureRevision_;
}

void Engine::processDestroys() {
  // Loops until both queues are empty, as teardown hooks may ask for more destruction.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    std::vector<Ref<Component>> comps;
    comps.swap(destroyComponentQueue_);
    for (auto& ref : comps) {
      // Components go before objects. A target already freed along with its parent reads as null
      // and is skipped.
      if (Component* c = ref.get()) destroyComponentNow(*c);
    }
    std::vector<Ref<Object>> objs;
    objs.swap(destroyQueue_);
    for (auto& ref : objs) {
      if (Object* o = ref.get()) destroyNow(*o);
    }
  }
  if (componentsDirty_) {
    std::erase(components_, nullptr);
    // Closing the holes moves entries, so each component's stored slot is written again.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->engineIndex_ = i;
    componentsDirty_ = false;
  }
}

void Engine::clearScene() {
  // Collected first, because destroying a root changes roots_.
  std::vector<Object*> doomed;
  for (auto& r : roots_) {
    if (!r->persistent_) doomed.push_back(r.get());
  }
  for (Object* o : doomed) destroyNow(*o);
  // The new scene may be built right after this, so the holes are closed now rather than at the
  // end of the frame.
  if (componentsDirty_) {
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->engineIndex_ = i;
    componentsDirty_ = false;
  }
  for (EngineSystem* s : systems_) s->onSceneCleared();
}

template <class Fn>
void Engine::forEach(Fn&& fn) const {
  // Depth-first, in hierarchy order, without recursion.
  std::vector<Object*> stack;
  stack.reserve(64);
  // Pushed in reverse so the first root is popped first. With roots A (children B, C) and D, the
  // visits run A, B, C, D.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // The visitor returns false to stop the walk. Children are pushed only after it, so it sees a
    // parent before its descendants.
    if (!fn(*o)) return;
    for (size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i].get());
  }
}

template <class Pred>
Object* Engine::findFirst(Pred&& pred) const {
  Object* found = nullptr;
  forEach([&](Object& o) {
    if (!pred(o)) return true;
    found = &o;
    return false;
  });
  return found;
}

Object* Engine::findWithTag(std::string_view tag) const {
  // Untagged objects are left out of the tag index, so this query walks the hierarchy.
  if (tag == kUntagged) return findFirst([](const Object& o) { return o.activeInHierarchy_ && o.tag_ == kUntagged; });
  return firstInHierarchy(tags_.find(tag), [](const Object& o) { return o.activeInHierarchy_; });
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  if (tag == kUntagged) {
    forEach([&](Object& o) {
      if (o.activeInHierarchy_ && o.tag_ == tag) out.push_back(&o);
      return true;
    });
    return out;
  }
  if (const auto* list = tags_.find(tag)) {
    for (Object* o : *list) {
      if (o->activeInHierarchy_) out.push_back(o);
    }
  }
  // The index keeps no hierarchy order, so the matches are sorted here; the walk above already
  // yields them in order.
  std::sort(out.begin(), out.end(), precedes);
  return out;
}

Object* Engine::findPath(std::string_view path) const {
  // "A/B/C" splits into head "A" and rest "B/C". Without a slash the rest is empty and the root
  // itself is the answer.
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (auto& r : roots_) {
    if (r->name_ != head) continue;
    // Roots may share a name, so a root lacking the rest of the path does not end the search.
    if (Object* o = rest.empty() ? r.get() : r->find(rest)) return o;
  }
  return nullptr;
}

Object* Engine::findActiveByName(std::string_view name) const {
  return firstInHierarchy(names_.find(name), [](const Object& o) { return o.activeInHierarchy_; });
}

Object* Engine::findAnyByName(std::string_view name) const {
  return firstInHierarchy(names_.find(name), [](const Object&) { return true; });
}

void Engine::registerPrefab(std::string name, PrefabBuilder builder) {
  prefabs_[std::move(name)] = std::move(builder);
}

bool Engine::hasPrefab(std::string_view name) const { return prefabs_.find(name) != prefabs_.end(); }

Object* Engine::spawn(std::string_view name, const glm::vec3& position, const glm::quat& rotation,
                      Object* parent) {
  auto it = prefabs_.find(name);
  if (it == prefabs_.end()) {
    log::error("Prefab \"" + std::string(name) + "\" is not registered");
    return nullptr;
  }
  // The build holds the hooks back until the builder has run and the pose is set, so awake() and
  // onEnable() see the finished object. Inside an outer build they wait for that one to end.
  beginBuild();
  Object& root = create(std::string(name), parent);
  it->second(root);
  root.setPosition(position);
  root.setRotation(rotation);
  endBuild();
  return &root;
}

void Engine::addSystem(EngineSystem* system) {
  // Adding a system twice is ignored, so its hooks run once per frame.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::removeSystem(EngineSystem* system) { std::erase(systems_, system); }

// Trigger messages reach every created component of an active object,
// enabled or not: a component's enabled flag pauses its updates, while
// taking part in the world is for the object and its collider to decide
// (hiding either stops the messages).
void Engine::sendTrigger(Object& receiver, Object& other, void (Component::*hook)(Object&)) {
  if (!receiver.activeInHierarchy_) return;
  for (size_t i = 0; i < receiver.components_.size(); ++i) {
    Component& c = *receiver.components_[i];
    // Only awake() is required, so a message can arrive before start().
    if (c.awoken_ && !c.destroyPending_) (c.*hook)(other);
  }
}

void Engine::sendTriggerEnter(Object& receiver, Object& other) {
  sendTrigger(receiver, other, &Component::onTriggerEnter);
}

void Engine::sendTriggerStay(Object& receiver, Object& other) {
  sendTrigger(receiver, other, &Component::onTriggerStay);
}

void Engine::sendTriggerExit(Object& receiver, Object& other) {
  sendTrigger(receiver, other, &Component::onTriggerExit);
}

void Engine::runStarts() {
  std::vector<Ref<Component>> batch;
  // Swapped out, so components activated by a start() below wait for the next frame's batch.
  batch.swap(pendingStart_);
  for (auto& ref : batch) {
    Component* c = ref.get();
    if (!c) continue;
    // Cleared even when start() is skipped, so a component hidden before its first frame is queued
    // again when next shown.
    c->startQueued_ = false;
    if (c->live_ && !c->started_ && !c->destroyPending_) {
      c->started_ = true;
      c->start();
      // start() may have disabled or doomed the component; otherwise this is where its per-frame
      // hooks begin.
      if (c->live_ && !c->destroyPending_) listHooks(*c);
    }
  }
}

// The frame, in this order:
//  1. input events queued since the last frame are applied; the clock starts
//     the frame (real time clamped to 1/3 s, game time = real x scale); UI
//     pointer events are dispatched (systems' onInput)
//  2. scene switch, when a load is ready and allowed: the old scene is gone
//     before the new one is built
//  3. first-frame calls of components that became active since last frame
//  4. fixed steps: each component's fixedUpdate, then one physics step with
//     its trigger notifications (systems' onFixedStep)
//  5. each component's update
//  6. timed sequences resume; tweens and clips advance (systems' onAnimate)
//  7. each component's lateUpdate
//  8. render; deferred destroys; end of frame (the store's commit)
void Engine::frame(double realDelta) {
  input_.beginFrame();
  const int fixedSteps = clock_.beginFrame(realDelta);
  platform_.advanceToast(clock_.unscaledDeltaTime());
  // SDK callbacks land here, on the main thread, before anything runs.
  platform_.ads().screen.advance(clock_.unscaledDeltaTime());
  platform_.mainThread().drain();
  // Systems are visited by index here and below, so one added by a hook does not upset the loop.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onInput();

  // Comes before runStarts(), so components of a scene built here start within the same frame.
  scenes_.advance(clock_.unscaledDeltaTime());

  runStarts();

  // The clock may ask for several steps or none, in which case fixedUpdate() is skipped this
  // frame.
  for (int s = 0; s < fixedSteps; ++s) {
    clock_.beginFixedStep();
    runHookList<1, Component::kHookFixed, &Component::fixedUpdate>();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onFixedStep(clock_.fixedDeltaTime());
    clock_.endFixedStep();
  }

  runHookList<0, Component::kHookUpdate, &Component::update>();

  sequences_.tick();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onAnimate();

  runHookList<2, Component::kHookLate, &Component::lateUpdate>();

  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onRender();
  // Destroys come first because they leave holes in the hook lists, which the next call closes. No
  // list is being walked at this point.
  processDestroys();
  compactHookLists();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->onEndFrame();
}

}  // namespace sl
