/*
 * Finds the widget a touch belongs to, drives its pointer callbacks and keeps the text field that
 * has focus. hitTest() walks a flat list of the hierarchy, rebuilt when the engine's structure
 * revision changes, and handlerAt() climbs from the object hit to a Selectable. onInput() passes
 * touches to down(), move() and up(), which share pointers_, one entry per finger with the widget
 * it holds. A finished tap on a field leads to focus(), and typed text and Backspace go to that
 * field. The queries that explain why a widget cannot be pressed use the same hit test.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <climits>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace sl {
namespace {

struct Hit {
  Object* object = nullptr;
  // The lowest possible order, so a first hit on a canvas with a negative sort order still counts.
  int order = INT_MIN;
};

// Whether anything in o's subtree (hidden parts too) has a place on a canvas.
bool placesOnACanvas(const Object& o) {
  if (o.get<RectTransform>()) return true;
  for (size_t i = 0; i < o.childCount(); ++i) {
    if (placesOnACanvas(*o.child(i))) return true;
  }
  return false;
}

}  // namespace

UiSystem& UiSystem::install(Engine& engine) { return engine.install<UiSystem>(); }

UiSystem* UiSystem::find(const Engine& engine) { return engine.system<UiSystem>(); }

// Flattens the hierarchy with each parent before its children; a node's end is the index just past
// its subtree. A root with children A and B, where A has one child, takes indices 0 to 3, with A's
// end at 3 and the root's at 4. The list holds plain pointers, so it may be used only while the
// revision matches.
void UiSystem::refreshNodes() const {
  nodes_.clear();
  graphics_.clear();
  auto add = [this](auto& self, Object& o) -> void {
    const size_t at = nodes_.size();
    Node n{&o, o.get<Canvas>(), nullptr, static_cast<uint32_t>(graphics_.size()), 0, 0};
    for (size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
      if (auto* r = dynamic_cast<RectTransform*>(c)) {
        n.rect = r;  // the last one, should there be two
      } else if (auto* g = dynamic_cast<Graphic*>(c)) {
        graphics_.push_back(g);
      }
    }
    n.endGraphic = static_cast<uint32_t>(graphics_.size());
    nodes_.push_back(n);
    for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    // Set through the index, because the recursion adds to nodes_ and may move its elements.
    nodes_[at].end = static_cast<uint32_t>(nodes_.size());
  };
  for (const auto& r : engine_.roots()) {
    if (placesOnACanvas(*r)) add(add, *r);
  }
  nodesRevision_ = engine_.structureRevision();
}

// Depth-first in hierarchy order, hidden subtrees passed over: a later hit
// is drawn over an earlier one of the same sort order, and a canvas sets the
// order of everything below it.
Object* UiSystem::hitTest(glm::vec2 p) const {
  if (nodesRevision_ != engine_.structureRevision()) refreshNodes();
  Hit best;
  // Subtrees being walked: where each ends, and the order outside it.
  std::vector<std::pair<uint32_t, int>>& open = open_;
  open.clear();
  int order = 0;
  for (uint32_t i = 0; i < nodes_.size(); ++i) {
    // Leaving a subtree brings back the order that applied outside it, so a nested canvas does not
    // affect its later siblings.
    while (!open.empty() && i >= open.back().first) {
      order = open.back().second;
      open.pop_back();
    }
    const Node& n = nodes_[i];
    if (!n.object->activeInHierarchy()) {
      // The loop's ++i then lands on end, the first node after the hidden subtree.
      i = n.end - 1;
      continue;
    }
    open.emplace_back(n.end, order);
    if (n.canvas && n.canvas->enabled()) order = n.canvas->sortOrder();
    // Only a lower order is skipped; at an equal order the later node replaces the earlier one.
    if (!n.rect || order < best.order) continue;
    bool target = false;
    for (uint32_t g = n.firstGraphic; g < n.endGraphic && !target; ++g) {
      target = graphics_[g]->isActiveAndEnabled() && graphics_[g]->raycastTarget();
    }
    if (target && n.rect->canvasRect().contains(p)) best = {n.object, order};
  }
  return best.object;
}

// Climbs from the object hit, so a touch on a button's icon reaches the button. A disabled
// Selectable is passed over, but a non-interactable one is returned, which lets down() swallow the
// touch.
Selectable* UiSystem::handlerAt(glm::vec2 p) const {
  for (Object* o = hitTest(p); o; o = o->parent()) {
    for (size_t i = 0; i < o->componentCount(); ++i) {
      auto* s = dynamic_cast<Selectable*>(o->component(i));
      if (s && s->isActiveAndEnabled()) return s;
    }
  }
  return nullptr;
}

// An empty result means a touch at the widget's centre reaches it. A hit on one of its descendants
// counts too.
std::string UiSystem::whyUnreachable(const Object& widget) const {
  const auto* rt = widget.get<RectTransform>();
  if (!rt) return "\"" + widget.name() + "\" has no place on the canvas";
  const glm::vec2 c = rt->canvasRect().center();
  if (!UiRect{{0.0f, 0.0f}, Canvas::kReferenceSize}.contains(c)) {
    return "\"" + widget.name() + "\" is off screen (centre " + std::to_string(static_cast<int>(c.x)) + "," +
           std::to_string(static_cast<int>(c.y)) + ")";
  }
  Object* hit = hitTest(c);
  for (Object* o = hit; o; o = o->parent()) {
    if (o == &widget) return {};
  }
  if (!hit) return "\"" + widget.name() + "\" takes no touch at its centre";
  return "\"" + widget.name() + "\" is covered by \"" + hit->path() + "\"";
}

std::string UiSystem::whyNotPressable(const Object& object) const {
  const Selectable* s = object.get<Button>();
  if (!s) s = object.get<InputField>();
  if (!s) return "\"" + object.name() + "\" is not a button or a text field";
  // Checked before acceptsInput(), which is also false for a hidden object and would give the less
  // exact reason.
  if (!object.activeInHierarchy()) return "\"" + object.name() + "\" is hidden";
  if (!s->acceptsInput()) return "\"" + object.name() + "\" is not interactable";
  return whyUnreachable(object);
}

// The result points into pointers_, so it is no longer valid once an entry is added or erased.
UiSystem::Pointer* UiSystem::pointer(int id) {
  for (Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Several fingers can hold one widget; it hears of the first one landing and the last one leaving,
// and this tells whether others remain.
bool UiSystem::heldByOthers(const Pointer& ptr) const {
  Selectable* t = ptr.target.get();
  if (!t) return false;
  return std::any_of(pointers_.begin(), pointers_.end(),
                     [&](const Pointer& o) { return &o != &ptr && o.target.get() == t; });
}

void UiSystem::onInput() {
  dropStaleFocus();
  // A widget hidden under a finger lets go of it (its own state is cleared
  // by its disable hook), so showing it again does not click it.
  for (Pointer& p : pointers_) {
    if (Selectable* t = p.target.get(); t && !t->isActiveAndEnabled()) p.target.reset();
  }

  // A copy: handlers may do anything, though the touches only change at the
  // next frame's start.
  const std::vector<Touch> touches = engine_.input().touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        down(t.id, t.position);
        break;
      case TouchPhase::Moved:
        if (Pointer* p = pointer(t.id)) move(*p, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (Pointer* p = pointer(t.id)) up(*p, t.position, t.phase == TouchPhase::Canceled);
        std::erase_if(pointers_, [&](const Pointer& p) { return p.id == t.id; });
        break;
    }
  }

  const Input& in = engine_.input();
  // Keys come after touches, so Backspace already goes to a field that this frame's tap focused.
  if (in.keyPressed("Backspace")) backspace();
  if (in.keyPressed("Return") || in.keyPressed("Enter")) focus(nullptr);
}

void UiSystem::down(int id, glm::vec2 p) {
  // A touch that begins under an id still listed first cancels the old one, keeping one entry per
  // id.
  if (Pointer* old = pointer(id)) {
    up(*old, p, true);
    std::erase_if(pointers_, [&](const Pointer& q) { return q.id == id; });
  }
  Selectable* h = handlerAt(p);
  if (InputField* f = focused_.get(); f && h != f) {
    focus(nullptr);
    h = handlerAt(p);  // the end-edit actions may have changed the screen
  }
  // Recorded even without a target: a finger that lands on nothing cannot pick up a widget by
  // sliding onto it.
  pointers_.push_back({id, {}});
  // Nothing there, or swallowed by a widget that is not interactable.
  if (!h || !h->interactable()) return;
  // Worked out before the new entry gets its target, or it would count itself and pointerDown
  // would never be sent.
  const bool alreadyHeld = std::any_of(pointers_.begin(), pointers_.end(),
                                       [&](const Pointer& q) { return q.target.get() == h; });
  pointers_.back().target = h;
  if (!alreadyHeld) h->pointerDown(p);
}

void UiSystem::move(Pointer& ptr, glm::vec2 p) {
  Selectable* t = ptr.target.get();
  if (!t) return;
  // Once let go, the widget is not taken up again if the finger slides back. A slider keeps its
  // touch and skips this test.
  if (!t->keepsPointerOffWidget() && handlerAt(p) != t) {
    const bool others = heldByOthers(ptr);
    ptr.target.reset();
    if (!others) t->pointerCancel();
    return;
  }
  t->pointerDrag(p);
}

void UiSystem::up(Pointer& ptr, glm::vec2 p, bool cancelled) {
  Selectable* t = ptr.target.get();
  if (!t) return;
  const bool others = heldByOthers(ptr);
  ptr.target.reset();
  if (others) return;
  if (cancelled) {
    t->pointerCancel();
    return;
  }
  const bool over = handlerAt(p) == t;
  // pointerUp may run actions that destroy the widget, so it is checked before t is used again.
  Ref<Selectable> alive(t);
  t->pointerUp(p, over);
  if (!over || !alive) return;
  if (auto* field = dynamic_cast<InputField*>(t); field && field->acceptsInput()) focus(field);
}

// focused_ changes before the old field's end-edit actions run, so an action that calls back in
// here sees the new focus and does not end the same edit twice.
void UiSystem::focus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  focused_ = field;
  if (field) field->setFocused(true);
  if (old) old->endEdit();
}

// Ends the edit of a field that was hidden or disabled while focused, so later keys do not reach
// it.
void UiSystem::dropStaleFocus() {
  InputField* f = focused_.get();
  if (!f || f->isActiveAndEnabled()) return;
  focused_.reset();
  f->endEdit();
}

void UiSystem::typeText(std::string_view utf8) {
  dropStaleFocus();
  if (InputField* f = focused_.get()) f->type(utf8);
}

void UiSystem::backspace() {
  dropStaleFocus();
  if (InputField* f = focused_.get()) f->backspace();
}

}  // namespace sl
