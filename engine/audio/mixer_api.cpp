#include "engine/audio/mixer_api.h"

#include <dlfcn.h>

#include <string>

#include "engine/core/log.h"

namespace sl::mixer {
namespace {

struct Loaded {
  Api api;
  bool ok = false;
};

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
#define SL_MIXER_LOOKUP(name)                                                  \
  out.api.name = reinterpret_cast<decltype(out.api.name)>(dlsym(lib, #name)); \
  if (!out.api.name && missing.empty()) missing = #name;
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
  static const Loaded loaded = load();
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace sl::mixer
