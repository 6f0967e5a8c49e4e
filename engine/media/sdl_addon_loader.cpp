// SDL2_image and SDL2_ttf, opened the first time one of their functions is
// called rather than linked: with what they pull in (TIFF, WebP, JPEG,
// FreeType, HarfBuzz, GLib...) they were some twenty libraries that every
// process loaded at start-up, headless runs included, which never draw or
// decode a picture or a glyph. The functions the game calls are defined
// here under their own names, so the code calling them stays as it is; the
// headers keep each signature honest.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <string>

#include "engine/core/log.h"

namespace {

class Addon {
 public:
  Addon(const char* soname, const char* what) : soname_(soname), what_(what) {}

  // The library's own function of that name; null (with SDL's error set,
  // which the callers report) when the library or the function is missing.
  void* find(const char* name) {
    void* lib = handle();
    void* fn = lib ? dlsym(lib, name) : nullptr;
    if (!fn) SDL_SetError("%s has no %s (%s cannot be loaded)", what_, name, soname_);
    return fn;
  }

 private:
  void* handle() {
    if (!tried_) {
      tried_ = true;
      handle_ = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
      if (!handle_) sl::log::warning(std::string(what_) + ": " + soname_ + " cannot be loaded");
    }
    return handle_;
  }

  const char* soname_;
  const char* what_;
  bool tried_ = false;
  void* handle_ = nullptr;
};

// Opened under a lock: decoders run on worker threads too.
void* find(Addon& addon, const char* name) {
  static SDL_SpinLock lock = 0;
  SDL_AtomicLock(&lock);
  void* fn = addon.find(name);
  SDL_AtomicUnlock(&lock);
  return fn;
}

// The sonames of every 2.x release, the ABI the headers describe.
Addon& image() {
  static Addon a("libSDL2_image-2.0.so.0", "SDL2_image");
  return a;
}
Addon& ttf() {
  static Addon a("libSDL2_ttf-2.0.so.0", "SDL2_ttf");
  return a;
}

}  // namespace

// Each forwards to the library's function, found once; `fail` is what the
// call returns when the library is not there (what the function itself
// returns on failure).
#define SL_FORWARD(lib, ret, name, params, args, fail)                            \
  extern "C" ret SDLCALL name params {                                            \
    static const auto fn = reinterpret_cast<decltype(&name)>(find(lib(), #name)); \
    if (!fn) return fail;                                                         \
    return fn args;                                                               \
  }

SL_FORWARD(image, int, IMG_Init, (int flags), (flags), 0)
SL_FORWARD(image, void, IMG_Quit, (void), (), void())
SL_FORWARD(image, SDL_Surface*, IMG_Load, (const char* file), (file), nullptr)
SL_FORWARD(image, SDL_Surface*, IMG_LoadTyped_RW, (SDL_RWops * src, int freesrc, const char* type),
           (src, freesrc, type), (freesrc && src ? (SDL_RWclose(src), nullptr) : nullptr))
SL_FORWARD(image, int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file), -1)
SL_FORWARD(image, int, IMG_SavePNG_RW, (SDL_Surface * surface, SDL_RWops* dst, int freedst),
           (surface, dst, freedst), (freedst && dst ? (SDL_RWclose(dst), -1) : -1))
SL_FORWARD(image, int, IMG_SaveJPG_RW, (SDL_Surface * surface, SDL_RWops* dst, int freedst, int quality),
           (surface, dst, freedst, quality), (freedst && dst ? (SDL_RWclose(dst), -1) : -1))

SL_FORWARD(ttf, int, TTF_Init, (void), (), -1)
SL_FORWARD(ttf, int, TTF_WasInit, (void), (), 0)
SL_FORWARD(ttf, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), nullptr)
SL_FORWARD(ttf, void, TTF_CloseFont, (TTF_Font * font), (font), void())
SL_FORWARD(ttf, void, TTF_SetFontHinting, (TTF_Font * font, int hinting), (font, hinting), void())
SL_FORWARD(ttf, int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)
SL_FORWARD(ttf, int, TTF_GlyphIsProvided32, (TTF_Font * font, Uint32 ch), (font, ch), 0)
SL_FORWARD(ttf, int, TTF_GlyphMetrics32,
           (TTF_Font * font, Uint32 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance),
           (font, ch, minx, maxx, miny, maxy, advance), -1)
SL_FORWARD(ttf, SDL_Surface*, TTF_RenderGlyph32_Blended, (TTF_Font * font, Uint32 ch, SDL_Color fg), (font, ch, fg),
           nullptr)
SL_FORWARD(ttf, int, TTF_GetFontKerningSizeGlyphs32, (TTF_Font * font, Uint32 previous, Uint32 ch),
           (font, previous, ch), 0)
