/*
 * Opens SDL2_mixer at run time and fills a table of function pointers from it. api() hands the
 * table out only when the library and every listed function were found.
 */
#include "engine/audio/mixer_api.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/shared_library.h"

namespace sl::mixer {
namespace {

using Loaded = shared_library::Loaded<Api>;

// The soname of every 2.x release, the ABI the headers describe.
const std::string kLibrary = "libSDL2_mixer-2.0.so.0";

Loaded load() {
  Loaded out;
  void* lib = dlopen(kLibrary.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!lib) {
    log::warning("Sound: " + kLibrary + " cannot be loaded; the game runs silent");
    return out;
  }
  std::string missing;
#define SL_MIXER_LOOKUP(name) shared_library::bind(lib, #name, out.api.name, missing);
  SL_MIXER_FUNCTIONS(SL_MIXER_LOOKUP)
#undef SL_MIXER_LOOKUP
  if (!missing.empty()) {
    log::warning("Sound: SDL2_mixer has no " + missing + "; the game runs silent");
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace

const Api* api() {
  // A static local is initialised once, so a failed load is remembered too and not retried or
  // logged again.
  static const Loaded loaded = load();
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace sl::mixer
