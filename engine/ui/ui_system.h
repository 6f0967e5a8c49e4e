#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace sl {

class InputField;
class Selectable;

// Turns the touches of engine.input() into pointer events on widgets, once a
// frame in onInput. A touch goes to the topmost shown raycast-target graphic
// under it (later in depth-first hierarchy order is drawn later, so children
// are over parents; a higher canvas sort order is over a lower one), then up
// to the nearest enabled Selectable above it. Touches are tracked by id, so
// several fingers hold several buttons at once.
//
// One per engine, owned by the engine: UiSystem::install(engine) at boot; it is
// removed by itself when the engine is destroyed.
class Canvas;
class Graphic;
class RectTransform;

class UiSystem : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  static UiSystem& install(Engine& engine);
  static UiSystem* find(const Engine& engine);

  // Targets are weak: a scene switch needs no hook, fingers on the old
  // scene's widgets simply hold nothing, and one on a persistent widget
  // keeps it until it lifts.
  void onInput() override;

  // The topmost shown raycast-target graphic's object at p (canvas space).
  Object* hitTest(glm::vec2 p) const;
  // The widget that would take a touch at p (it may be non-interactable).
  Selectable* handlerAt(glm::vec2 p) const;
  // Why a finger at the widget's centre would not land on it: empty when the
  // hit test there resolves to the widget or one of its children; otherwise
  // it names the cover (or says the centre is off screen or takes no touch).
  // Scripts and tests press through this, so they reach only what a player
  // could reach at that moment.
  std::string whyUnreachable(const Object& widget) const;
  // Why a finger could not press the object now: neither a button nor a
  // text field, hidden, not interactable or unreachable. Empty when it could.
  std::string whyNotPressable(const Object& object) const;

  // Text entry for the focused input field. Typed text arrives here (from
  // the window's text events or a script); Backspace and Return come as keys
  // of engine.input() ("Backspace", "Return" or "Enter").
  void typeText(std::string_view utf8);
  void backspace();
  void focus(InputField* field);
  InputField* focused() const { return focused_.get(); }

 private:
  struct Pointer {
    int id = 0;
    Ref<Selectable> target;
  };

  void down(int id, glm::vec2 p);
  void move(Pointer& ptr, glm::vec2 p);
  void up(Pointer& ptr, glm::vec2 p, bool cancelled);
  bool heldByOthers(const Pointer& ptr) const;
  Pointer* pointer(int id);
  void dropStaleFocus();

  Engine& engine_;
  // The hierarchy below the roots that have anything on a canvas, depth
  // first, with each object's canvas, place and pictures picked out of its
  // components: what a hit test reads of an object, kept while the
  // hierarchy's shape stays the same (see Engine::structureRevision).
  struct Node {
    Object* object;
    const Canvas* canvas;
    const RectTransform* rect;
    uint32_t firstGraphic, endGraphic;  // into graphics_
    uint32_t end;                       // one past this object's subtree
  };
  void refreshNodes() const;
  mutable std::vector<Node> nodes_;
  mutable std::vector<const Graphic*> graphics_;
  mutable uint64_t nodesRevision_ = ~uint64_t{0};
  mutable std::vector<std::pair<uint32_t, int>> open_;
  std::vector<Pointer> pointers_;
  Ref<InputField> focused_;
};

}  // namespace sl
