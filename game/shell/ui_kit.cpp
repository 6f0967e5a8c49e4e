/*
 * Creates the shell's interface pieces: plain objects with images, labels, buttons and sliders
 * attached, returned to the caller for further wiring. Larger pieces are put together from smaller
 * ones, and captions pass through localize, which ties a label to a translation key. The child
 * names "Text", "Icon", "Fill" and "Handle" are fixed here, and localize relies on "Text" to find
 * a button's caption. Decorative pictures made by image ignore the pointer, so presses reach the
 * control beneath them.
 */
#include "game/shell/ui_kit.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/platform/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"

namespace game::ui {

namespace {
// Counts characters, not bytes, by skipping UTF-8 continuation bytes (binary 10xxxxxx): "é" is the
// two bytes C3 A9 and counts as 1.
size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

// The cheap tests come first, so the translation table is asked only about text with a dot and no
// space. "settings.sound" gets that far; "Well done." does not.
bool isKey(sl::Engine& engine, const std::string& text) {
  return !text.empty() && text.find(' ') == std::string::npos && text.find('.') != std::string::npos &&
         sl::Localization::of(engine).hasKey(text);
}

sl::Object& canvas(sl::Engine& engine, const std::string& name, int sortOrder) {
  return sl::Canvas::create(engine, name, sortOrder);
}

sl::Object& panel(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& img = o.add<sl::Image>("ui/round");
  img.setColor(color);
  return o;
}

sl::Object& label(sl::Object& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  glm::vec2 size, int fontSize, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& l = o.add<sl::Label>(text);
  l.setFontSize(fontSize);
  l.setColor(color);
  // localize finds the Label just added and does not call back into label. In the other direction
  // it passes empty text, which isKey rejects, so the two cannot loop.
  if (isKey(o.engine(), text)) localize(o, text);
  return o;
}

// Weighs the channels by how bright they look and ignores alpha. Pure green gives 0.7152 and gets
// the dark ink; pure red gives 0.2126 and gets the light text.
glm::vec4 captionColor(glm::vec4 fill) {
  const float luminance = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
  return luminance > 0.7f ? kInk : kText;
}

sl::Object& button(sl::Object& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
                   glm::vec2 size, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& img = o.add<sl::Image>("ui/round");
  img.setColor(color);
  o.add<sl::Button>();
  if (!caption.empty()) {
    // Fit the caption's width too: bold capitals run about 0.7 em wide.
    const std::string shown = isKey(o.engine(), caption) ? sl::Localization::of(o.engine()).text(caption) : caption;
    const float chars = static_cast<float>(std::max<size_t>(1, utf8Length(shown)));
    // Leaves 8 units free on each side. A 200 by 70 button with 10 characters allows 184 / 7 =
    // 26.3 by width and 29.4 by height, so the font size is 26.
    const float fit = (size.x - 16.0f) / (0.7f * chars);
    label(o, "Text", caption, {0, 0}, size, static_cast<int>(std::min(size.y * 0.42f, fit)), captionColor(color));
  }
  return o;
}

sl::Object& image(sl::Object& parent, const std::string& name, const std::string& picture, glm::vec2 pos,
                  glm::vec2 size, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& img = o.add<sl::Image>(picture);
  img.setColor(color);
  img.setRaycastTarget(false);
  return o;
}

sl::Object& dot(sl::Object& parent, const std::string& name, glm::vec2 pos, float diameter, glm::vec4 color) {
  return image(parent, name, "ui/circle", pos, {diameter, diameter}, color);
}

sl::Object& backdrop(sl::Object& parent, const std::string& name, glm::vec4 color) {
  // Larger than the canvas, so a window of another shape (the canvas is
  // letterboxed) is covered to its edges too.
  sl::Object& o = sl::RectTransform::create(parent, name, {0, 0}, sl::Canvas::kReferenceSize * 3.0f);
  auto& img = o.add<sl::Image>();
  img.setColor(color);
  return o;
}

// Tells whether the point lies on something dimmed by a full-screen layer. It starts at the
// topmost hit and climbs the parents, so a button inside a dialog still finds the dialog's
// backdrop. Only an enabled Image with alpha of at least 0.5 that covers the whole canvas counts;
// makeDialog's 0.62 does.
bool dimmedAt(const sl::UiSystem& ui, glm::vec2 p) {
  for (const sl::Object* o = ui.hitTest(p); o; o = o->parent()) {
    const auto* img = o->get<sl::Image>();
    const auto* rt = o->get<sl::RectTransform>();
    if (!img || !rt || !img->enabled() || img->color().a < 0.5f) continue;
    const sl::UiRect r = rt->canvasRect();
    if (r.min.x <= 0.0f && r.min.y <= 0.0f && r.max.x >= sl::Canvas::kReferenceSize.x &&
        r.max.y >= sl::Canvas::kReferenceSize.y) {
      return true;
    }
  }
  return false;
}

sl::Object& progressBar(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& track = o.add<sl::Image>("ui/round");
  track.setColor(kTrack);
  track.setRaycastTarget(false);
  auto& slider = o.add<sl::Slider>();
  // The player cannot drag it; the fill moves only when code changes the slider's value.
  slider.setInteractable(false);
  // Six units smaller than the track, which leaves a rim of 3 on each side.
  sl::Object& fill = image(o, "Fill", "ui/round", {0, 0}, size - glm::vec2(6.0f), kPrimary);
  auto* fillImg = fill.get<sl::Image>();
  fillImg->setFillMethod(sl::FillMethod::Horizontal);
  fillImg->setFillAmount(0.0f);
  sl::Ref<sl::Image> ref(fillImg);
  slider.addOnValueChanged([ref](float v) {
    if (ref) ref->setFillAmount(v);
  });
  return o;
}

// Accepts a label or a button: without a Label of its own, the object's "Text" child is used, or
// created when there is none.
void localize(sl::Object& labelOrButton, const std::string& key) {
  sl::Object* target = &labelOrButton;
  if (!target->get<sl::Label>()) {
    if (sl::Object* caption = target->findChild("Text")) {
      target = caption;
    } else {
      // A button built without a caption gets one, as ui::button makes it.
      const glm::vec2 size = sl::RectTransform::of(labelOrButton).size();
      target = &label(labelOrButton, "Text", "", {0, 0}, size, static_cast<int>(size.y * 0.42f), kText);
    }
  }
  // Calling it again changes the key in place, so a label does not collect a second LocalizedText.
  if (auto* existing = target->get<sl::LocalizedText>()) {
    existing->setKey(key);
    return;
  }
  target->add<sl::LocalizedText>(key).refresh();
}

void localize(sl::Object& labelOrButton, const std::string& key, std::vector<std::string> args) {
  localize(labelOrButton, key);
  // Repeats the search of the first overload, which by now has made sure that a caption exists.
  sl::Object* target = labelOrButton.get<sl::Label>() ? &labelOrButton : labelOrButton.findChild("Text");
  if (auto* t = target ? target->get<sl::LocalizedText>() : nullptr) t->setArgs(std::move(args));
}

// Unlike label, this ties the key without asking isKey first, so a key that has no translation
// entry is still attached.
sl::Object& text(sl::Object& parent, const std::string& name, const std::string& key, glm::vec2 pos,
                 glm::vec2 size, int fontSize, glm::vec4 color) {
  sl::Object& o = label(parent, name, "", pos, size, fontSize, color);
  localize(o, key);
  return o;
}

sl::Object& iconButton(sl::Object& parent, const std::string& name, const std::string& picture, glm::vec2 pos,
                       float diameter, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, {diameter, diameter});
  auto& img = o.add<sl::Image>("ui/circle");
  img.setColor(color);
  o.add<sl::Button>();
  image(o, "Icon", picture, {0, 0}, glm::vec2(diameter * 0.58f), kText);
  return o;
}

sl::Object& slider(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& track = o.add<sl::Image>("ui/bar");
  track.setColor(kTrack);
  sl::Object& fill = image(o, "Fill", "ui/bar", {0, 0}, size, kPrimary);
  auto* fillImg = fill.get<sl::Image>();
  fillImg->setFillMethod(sl::FillMethod::Horizontal);
  fillImg->setFillAmount(0.0f);
  const float knob = size.y * 1.6f;
  // Starts at the left end, which matches the fill amount of 0 and a slider value of 0.
  sl::Object& handle = image(o, "Handle", "ui/circle", {-size.x * 0.5f, 0.0f}, {knob, knob}, kText);
  auto& s = o.add<sl::Slider>();
  sl::Ref<sl::Image> fillRef(fillImg);
  sl::Ref<sl::Object> handleRef(&handle);
  const float width = size.x;
  s.addOnValueChanged([fillRef, handleRef, width](float v) {
    if (fillRef) fillRef->setFillAmount(v);
    // Maps the value to an offset from the centre: on a 400 wide slider, 0.75 puts the handle at x
    // 100 and 0 at -200.
    if (handleRef) handleRef->setLocalPosition({(v - 0.5f) * width, 0.0f, 0.0f});
  });
  return o;
}

}  // namespace game::ui
