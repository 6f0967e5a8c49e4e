/*
 * Supplies the avatar list and the name length limit, and builds and repaints the widgets that
 * show an avatar. The profile file is read once, on the first call that needs it, and the result
 * stays fixed for the rest of the run. The builders and show() depend on one layout: a disc whose
 * Image holds the colour, with a child named "Icon" whose Image holds the emblem.
 */
#include "game/shell/avatars.h"

#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/shell/ui_kit.h"

namespace game::avatars {
namespace {

constexpr const char* kFile = "profile.json";
constexpr int kDefaultNameLimit = 16;

struct Profile {
  std::vector<Look> looks;
  int nameLimit = kDefaultNameLimit;
};

std::vector<Look> fallbackLooks() {
  return {{{0.92f, 0.30f, 0.30f, 1.0f}, "ui/star"}, {{0.22f, 0.55f, 0.95f, 1.0f}, "ui/wheel"},
          {{0.25f, 0.78f, 0.35f, 1.0f}, "ui/nitro"}, {{0.98f, 0.62f, 0.10f, 1.0f}, "ui/coin"}};
}

Profile read() {
  Profile p;
  std::optional<nlohmann::json> j = sl::Assets::loadJson(kFile);
  if (j) {
    sl::JsonReader r(*j, kFile);
    const int limit = r.integer("nameLimit");
    // A failed read, zero or a negative number leaves the limit at 16.
    if (r.ok() && limit > 0) p.nameLimit = limit;
    // The list gets a reader of its own, so a bad name limit does not cost the player the avatars,
    // and each problem is logged separately below.
    sl::JsonReader list(*j, kFile);
    if (const nlohmann::json* a = list.array("avatars")) {
      for (size_t i = 0; i < a->size(); ++i) {
        sl::JsonReader e((*a)[i], std::string(kFile) + " avatars[" + std::to_string(i) + "]");
        Look look;
        look.emblem = e.string("emblem");
        const nlohmann::json* c = e.array("color");
        // [0.2, 0.5, 0.9] gives an opaque colour with alpha 1; a fourth number drops the whole
        // avatar. Each dropped entry moves the later ones down one index.
        if (e.ok() && c && c->size() == 3 && (*c)[0].is_number() && (*c)[1].is_number() && (*c)[2].is_number()) {
          look.color = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(), 1.0f};
          p.looks.push_back(look);
        } else {
          sl::log::error(e.ok() ? std::string(kFile) + " avatars[" + std::to_string(i) +
                                      "].color: expected three numbers; avatar left out"
                                : e.error());
        }
      }
    }
    if (!r.ok()) sl::log::error(r.error());
    if (!list.ok()) sl::log::error(list.error());
  }
  // The list must not stay empty: buildDisplay() takes element 0 and build() divides by the size.
  if (p.looks.empty()) {
    sl::log::error(std::string(kFile) + ": no avatars; using the built-in four");
    p.looks = fallbackLooks();
  }
  return p;
}

const Profile& profile() {
  static const Profile p = read();
  return p;
}

}  // namespace

const std::vector<Look>& looks() { return profile().looks; }
int nameLimit() { return profile().nameLimit; }

sl::Object& buildDisplay(sl::Object& parent, const std::string& name, glm::vec2 pos, float diameter) {
  sl::Object& disc = ui::image(parent, name, "ui/circle", pos, {diameter, diameter}, looks()[0].color);
  ui::image(disc, "Icon", looks()[0].emblem, {0, 0}, glm::vec2(diameter * 0.56f), ui::kText);
  return disc;
}

sl::Object& build(sl::Object& parent, const std::string& name, int index, glm::vec2 pos, float diameter) {
  sl::Object& disc = buildDisplay(parent, name, pos, diameter);
  // The index wraps round the list: with four looks, index 5 gives look 1.
  const Look& look = looks()[static_cast<size_t>(index) % looks().size()];
  disc.get<sl::Image>()->setColor(look.color);
  disc.findChild("Icon")->get<sl::Image>()->setPicture(look.emblem);
  return disc;
}

void show(sl::Image* display, const std::vector<sl::Ref<sl::Object>>& avatars, int index, const char* what) {
  if (index < 0 || index >= static_cast<int>(avatars.size())) {
    sl::log::error(std::string(what) + ": userAvatar " + std::to_string(index) +
                   " is not an avatar; showing avatar 0");
    index = 0;
  }
  // Index 0 is still out of range for an empty row, so emptiness is tested before the element is
  // touched.
  if (!display || avatars.empty() || !avatars[static_cast<size_t>(index)]) return;
  const sl::Object& avatar = *avatars[static_cast<size_t>(index)];
  if (const auto* disc = avatar.get<sl::Image>()) {
    display->setPicture(disc->picture());
    display->setColor(disc->color());
  }
  sl::Object* from = avatar.findChild("Icon");
  sl::Object* to = display->object().findChild("Icon");
  // Only the emblem's picture is copied; the display icon keeps its own colour.
  if (from && to && from->get<sl::Image>() && to->get<sl::Image>()) {
    to->get<sl::Image>()->setPicture(from->get<sl::Image>()->picture());
  }
}

}  // namespace game::avatars
