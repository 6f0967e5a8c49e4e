#pragma once
// Libraries the game opens when it first needs them instead of linking them
// (they stay packages the setup script installs; only their headers are used
// at build time).

#include <dlfcn.h>

#include <string>

namespace sl::shared_library {

// Points `slot` at `lib`'s function of that name; the first name that is
// missing is kept in `missing`, to say what the library lacks.
template <class Fn>
void bind(void* lib, const char* name, Fn*& slot, std::string& missing) {
  slot = reinterpret_cast<Fn*>(dlsym(lib, name));
  if (!slot && missing.empty()) missing = name;
}

// A table of a library's functions and whether all of them were found.
template <class Api>
struct Loaded {
  Api api;
  bool ok = false;
};

}  // namespace sl::shared_library
