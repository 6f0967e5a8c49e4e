#pragma once

// libcurl, opened when the Http system starts rather than linked: it and
// what it pulls in are some thirty libraries that every process loaded at
// start-up, runs that never fetch anything included.

#include <curl/curl.h>

namespace sl::net::curl {

// Every libcurl function the Http system calls.
#define SL_CURL_FUNCTIONS(X) \
  X(curl_global_init)        \
  X(curl_easy_init)          \
  X(curl_easy_cleanup)       \
  X(curl_easy_setopt)        \
  X(curl_easy_getinfo)       \
  X(curl_easy_strerror)      \
  X(curl_multi_init)         \
  X(curl_multi_cleanup)      \
  X(curl_multi_add_handle)   \
  X(curl_multi_remove_handle) \
  X(curl_multi_perform)      \
  X(curl_multi_info_read)

struct Api {
#define SL_CURL_POINTER(name) decltype(&::name) name = nullptr;
  SL_CURL_FUNCTIONS(SL_CURL_POINTER)
#undef SL_CURL_POINTER
};

// The functions, loaded and globally initialised the first time (from any
// thread). Null, logged once, when the library or a function is missing:
// every GET then ends at once with an error, as it does offline.
const Api* api();

}  // namespace sl::net::curl
