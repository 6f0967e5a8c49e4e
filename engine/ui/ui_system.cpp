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
  int order = INT_MIN;
};

bool takesTouchAt(const Object& o, glm::vec2 p) {
  // Most of what a hit test walks is the 3D scene, with no place on a
  // canvas: the remembered lookup says so without a cast per component.
  if (!o.get<RectTransform>()) return false;
  const RectTransform* rt = nullptr;
  bool target = false;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (auto* r = dynamic_cast<RectTransform*>(c)) {
      rt = r;
    } else if (auto* g = dynamic_cast<Graphic*>(c)) {
      if (g->isActiveAndEnabled() && g->raycastTarget()) target = true;
    }
  }
  return target && rt && rt->canvasRect().contains(p);
}

// Depth-first in hierarchy order: a later hit is drawn over an earlier one of
// the same sort order.
void visit(Object& o, int order, glm::vec2 p, Hit& best) {
  if (!o.activeInHierarchy()) return;
  if (auto* canvas = o.get<Canvas>(); canvas && canvas->enabled()) order = canvas->sortOrder();
  if (takesTouchAt(o, p) && order >= best.order) best = {&o, order};
  for (size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i), order, p, best);
}

}  // namespace

UiSystem& UiSystem::install(Engine& engine) { return engine.install<UiSystem>(); }

UiSystem* UiSystem::find(const Engine& engine) { return engine.system<UiSystem>(); }

Object* UiSystem::hitTest(glm::vec2 p) const {
  Hit best;
  const auto& roots = engine_.roots();
  for (size_t i = 0; i < roots.size(); ++i) visit(*roots[i], 0, p, best);
  return best.object;
}

Selectable* UiSystem::handlerAt(glm::vec2 p) const {
  for (Object* o = hitTest(p); o; o = o->parent()) {
    for (size_t i = 0; i < o->componentCount(); ++i) {
      auto* s = dynamic_cast<Selectable*>(o->component(i));
      if (s && s->isActiveAndEnabled()) return s;
    }
  }
  return nullptr;
}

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
  if (!object.activeInHierarchy()) return "\"" + object.name() + "\" is hidden";
  if (!s->acceptsInput()) return "\"" + object.name() + "\" is not interactable";
  return whyUnreachable(object);
}

UiSystem::Pointer* UiSystem::pointer(int id) {
  for (Pointer& p : pointers_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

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
  if (in.keyPressed("Backspace")) backspace();
  if (in.keyPressed("Return") || in.keyPressed("Enter")) focus(nullptr);
}

void UiSystem::down(int id, glm::vec2 p) {
  if (Pointer* old = pointer(id)) {
    up(*old, p, true);
    std::erase_if(pointers_, [&](const Pointer& q) { return q.id == id; });
  }
  Selectable* h = handlerAt(p);
  if (InputField* f = focused_.get(); f && h != f) {
    focus(nullptr);
    h = handlerAt(p);  // the end-edit actions may have changed the screen
  }
  pointers_.push_back({id, {}});
  // Nothing there, or swallowed by a widget that is not interactable.
  if (!h || !h->interactable()) return;
  const bool alreadyHeld = std::any_of(pointers_.begin(), pointers_.end(),
                                       [&](const Pointer& q) { return q.target.get() == h; });
  pointers_.back().target = h;
  if (!alreadyHeld) h->pointerDown(p);
}

void UiSystem::move(Pointer& ptr, glm::vec2 p) {
  Selectable* t = ptr.target.get();
  if (!t) return;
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
  Ref<Selectable> alive(t);
  t->pointerUp(p, over);
  if (!over || !alive) return;
  if (auto* field = dynamic_cast<InputField*>(t); field && field->acceptsInput()) focus(field);
}

void UiSystem::focus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  focused_ = field;
  if (field) field->setFocused(true);
  if (old) old->endEdit();
}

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
