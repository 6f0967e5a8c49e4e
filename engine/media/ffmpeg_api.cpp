/*
 * Opens the FFmpeg libraries with dlopen and fills a table of function pointers from them. api()
 * runs load() on its first call and gives out that one table, or null if a library or a function
 * was not found.
 */
#include "engine/media/ffmpeg_api.h"

#include <dlfcn.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/shared_library.h"

namespace sl::media::ffmpeg {
namespace {

using Loaded = shared_library::Loaded<Api>;

// The sonames of the headers built against, so a library of another major
// version (another ABI) is never taken.
void* open(const char* lib, int major, std::string& missing) {
  const std::string name = "lib" + std::string(lib) + ".so." + std::to_string(major);
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Only the first failure is kept, so the warning names one library even when several are absent.
  if (!handle && missing.empty()) missing = name;
  return handle;
}

Loaded load() {
  Loaded out;
  std::string missing;
  void* avutil = open("avutil", LIBAVUTIL_VERSION_MAJOR, missing);
  void* swscale = open("swscale", LIBSWSCALE_VERSION_MAJOR, missing);
  void* avcodec = open("avcodec", LIBAVCODEC_VERSION_MAJOR, missing);
  void* avformat = open("avformat", LIBAVFORMAT_VERSION_MAJOR, missing);
  if (!missing.empty()) {
    log::warning("Video: " + missing + " cannot be loaded; videos do not play");
    return out;
  }
// Each list entry's first argument must be the name of a handle above: X(avutil, av_dict_set)
// binds "av_dict_set" from avutil into out.api.av_dict_set.
#define SL_FFMPEG_LOOKUP(lib, name) shared_library::bind(lib, #name, out.api.name, missing);
  SL_FFMPEG_FUNCTIONS(SL_FFMPEG_LOOKUP)
#undef SL_FFMPEG_LOOKUP
  if (!missing.empty()) {
    log::warning("Video: FFmpeg has no " + missing + "; videos do not play");
    return out;
  }
  out.api.av_log_set_level(AV_LOG_QUIET);
  out.ok = true;
  return out;
}

}  // namespace

const Api* api() {
  // A failed load is kept as well, so it is not tried again.
  static const Loaded loaded = load();
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace sl::media::ffmpeg
