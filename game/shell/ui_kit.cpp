#include "game/shell/ui_kit.h"

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace game::ui {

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
  return o;
}

sl::Object& button(sl::Object& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
                   glm::vec2 size, glm::vec4 color) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& img = o.add<sl::Image>("ui/round");
  img.setColor(color);
  o.add<sl::Button>();
  if (!caption.empty()) {
    label(o, "Text", caption, {0, 0}, size, static_cast<int>(size.y * 0.42f), kText);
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

sl::Object& progressBar(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
  sl::Object& o = sl::RectTransform::create(parent, name, pos, size);
  auto& track = o.add<sl::Image>("ui/round");
  track.setColor(kTrack);
  track.setRaycastTarget(false);
  auto& slider = o.add<sl::Slider>();
  slider.setInteractable(false);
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

}  // namespace game::ui
