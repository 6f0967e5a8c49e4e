#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace sl {
class UiSystem;
}

// The game's look: one palette and a few builders, so every screen's panels,
// buttons and labels match. Pictures are texture keys the renderer knows:
// "ui/round" (a rounded rectangle), "ui/circle", "ui/star", "ui/star-empty",
// "ui/lock", "ui/coin", "ui/arrow-left", "ui/arrow-right", "ui/pause",
// "ui/bar" (a plain bar, drawn with fills).
namespace game::ui {

inline constexpr glm::vec4 kBackdrop{0.05f, 0.07f, 0.12f, 0.92f};
inline constexpr glm::vec4 kPanel{0.12f, 0.16f, 0.26f, 1.0f};
inline constexpr glm::vec4 kPanelLight{0.20f, 0.26f, 0.40f, 1.0f};
inline constexpr glm::vec4 kPrimary{0.98f, 0.62f, 0.10f, 1.0f};
inline constexpr glm::vec4 kSecondary{0.22f, 0.55f, 0.95f, 1.0f};
inline constexpr glm::vec4 kDanger{0.90f, 0.25f, 0.25f, 1.0f};
inline constexpr glm::vec4 kSuccess{0.25f, 0.78f, 0.35f, 1.0f};
inline constexpr glm::vec4 kAccent{1.0f, 0.84f, 0.20f, 1.0f};
inline constexpr glm::vec4 kText{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kTextDim{0.72f, 0.78f, 0.90f, 1.0f};
inline constexpr glm::vec4 kTrack{0.08f, 0.10f, 0.16f, 1.0f};
// Captions on light fills (yellow, white): white would not read there.
inline constexpr glm::vec4 kInk{0.10f, 0.12f, 0.20f, 1.0f};

// The caption colour that reads on a fill: ink on light ones, else white.
glm::vec4 captionColor(glm::vec4 fill);

// A screen-space canvas root for a scene.
sl::Object& canvas(sl::Engine& engine, const std::string& name, int sortOrder = 0);
// A rounded panel that takes the touches landing on it.
sl::Object& panel(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec4 color);
sl::Object& label(sl::Object& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  glm::vec2 size, int fontSize, glm::vec4 color);
// A rounded button with a caption child named "Text".
sl::Object& button(sl::Object& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
                   glm::vec2 size, glm::vec4 color);
sl::Object& image(sl::Object& parent, const std::string& name, const std::string& picture, glm::vec2 pos,
                  glm::vec2 size, glm::vec4 color);
sl::Object& dot(sl::Object& parent, const std::string& name, glm::vec2 pos, float diameter, glm::vec4 color);
// A full-screen plain rectangle that takes every touch (dimmed screens
// behind dialogs, front layers).
sl::Object& backdrop(sl::Object& parent, const std::string& name, glm::vec4 color);
// Whether a dimmed screen (a dialog's, a reward's, a pause menu's) covers
// the canvas point p: the topmost touch target there, or one of its
// parents, is a mostly opaque picture spanning the whole canvas.
bool dimmedAt(const sl::UiSystem& ui, glm::vec2 p);
// A non-interactive slider drawn as a track with a horizontal fill child.
sl::Object& progressBar(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size);

// Gives a label a string-table key: it then shows that key's text in the
// current language and follows every switch. On a button (or any object
// without a label) the caption child "Text" gets the key; one is made when
// the button has none. Only for fixed
// captions: a label the game writes into must carry no key.
void localize(sl::Object& labelOrButton, const std::string& key);
// The same for a text with "{0}", "{1}", ... placeholders (numbers, names).
void localize(sl::Object& labelOrButton, const std::string& key, std::vector<std::string> args);
// Whether a text given to label() or button() is a string-table key
// ("garage.title"): those labels follow the language like text() ones.
bool isKey(sl::Engine& engine, const std::string& text);
// A label showing a string-table text.
sl::Object& text(sl::Object& parent, const std::string& name, const std::string& key, glm::vec2 pos,
                 glm::vec2 size, int fontSize, glm::vec4 color);
// A round button with a white icon ("ui/gear", ...) and no caption.
sl::Object& iconButton(sl::Object& parent, const std::string& name, const std::string& picture, glm::vec2 pos,
                       float diameter, glm::vec4 color);
// A slider the player drags: a track, a fill and a round handle that follow
// the value.
sl::Object& slider(sl::Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size);

}  // namespace game::ui
