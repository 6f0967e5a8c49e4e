#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace sl {
class Image;
}

// The avatar pictures: each a coloured disc with a white emblem, read from
// assets/profile.json (the same list, in the same order, on every screen).
namespace game::avatars {

struct Look {
  glm::vec4 color{1.0f};
  std::string emblem;  // a "ui/..." icon
};

// The avatars of the game; a fallback set when the file is missing or bad.
const std::vector<Look>& looks();
// Longest player name, in characters.
int nameLimit();

// An avatar picture: a disc (an Image) with its emblem as child "Icon".
sl::Object& build(sl::Object& parent, const std::string& name, int index, glm::vec2 pos, float diameter);
// A display avatar: the same shape, to be given a picture with show().
sl::Object& buildDisplay(sl::Object& parent, const std::string& name, glm::vec2 pos, float diameter);
// Gives the display the picture of avatars[index]; an index outside the
// list is logged (naming `what`) and taken as 0.
void show(sl::Image* display, const std::vector<sl::Ref<sl::Object>>& avatars, int index, const char* what);

}  // namespace game::avatars
