#pragma once

// SDL2_mixer, opened when a window first opens the audio device rather than
// linked: it pulls in some twenty sound-format libraries that every process
// loaded at start-up, headless runs (which never play a sound) included.

#include <SDL_mixer.h>

namespace sl::mixer {

// Every SDL_mixer function the audio device calls.
#define SL_MIXER_FUNCTIONS(X) \
  X(Mix_OpenAudioDevice)      \
  X(Mix_CloseAudio)           \
  X(Mix_AllocateChannels)     \
  X(Mix_QuickLoad_RAW)        \
  X(Mix_FreeChunk)            \
  X(Mix_PlayChannelTimed)     \
  X(Mix_HaltChannel)          \
  X(Mix_Volume)               \
  X(Mix_MasterVolume)         \
  X(Mix_RegisterEffect)

struct Api {
#define SL_MIXER_POINTER(name) decltype(&::name) name = nullptr;
  SL_MIXER_FUNCTIONS(SL_MIXER_POINTER)
#undef SL_MIXER_POINTER
};

// The functions, loaded the first time. Null, logged once, when the library
// or a function is missing: the game then runs silent, as without a device.
const Api* api();

}  // namespace sl::mixer
