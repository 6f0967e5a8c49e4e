#include "engine/net/curl_api.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/shared_library.h"

namespace sl::net::curl {
namespace {

// libcurl's soname has been 4 since 7.16 whatever its version number says.
constexpr const char* kLibrary = "libcurl.so.4";

using Loaded = shared_library::Loaded<Api>;

Loaded load() {
  Loaded out;
  // Lazily bound: of the thousands of functions it and its TLS, Kerberos
  // and LDAP libraries import, a GET calls few, and binding them all up
  // front cost the start of every run.
  void* lib = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (!lib) {
    log::warning(std::string("HTTP: ") + kLibrary + " cannot be loaded; nothing is downloaded");
    return out;
  }
  std::string missing;
#define SL_CURL_LOOKUP(name) shared_library::bind(lib, #name, out.api.name, missing);
  SL_CURL_FUNCTIONS(SL_CURL_LOOKUP)
#undef SL_CURL_LOOKUP
  if (!missing.empty()) {
    log::warning("HTTP: libcurl has no " + missing + "; nothing is downloaded");
    return out;
  }
  if (out.api.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    log::warning("HTTP: libcurl does not start; nothing is downloaded");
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

}  // namespace sl::net::curl
