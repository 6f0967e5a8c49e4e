#include <SDL.h>

#include <string>

#include "engine/input/input.h"

namespace sl {

// The window names keys with SDL's names; SDL's table needs no SDL_Init.
bool Input::isKeyName(std::string_view key, std::string* canonical) {
  const std::string name(key);
  const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
  if (code == SDLK_UNKNOWN) return false;
  const std::string spelled = SDL_GetKeyName(code);
  if (canonical) *canonical = spelled;
  return spelled == name;
}

}  // namespace sl
