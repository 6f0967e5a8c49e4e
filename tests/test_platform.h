#pragma once

#include "app/game_host.h"

// The simulated ad networks have no fill unless a test asks for ads, so a
// test ad never covers what a test means to press.
inline void noAdFill(app::GameHost::Options& o) {
  for (const char* n : {"AdMob", "AppLovin", "ironSource", "Adreel"}) o.platform.ads[n] = sl::AdOutcome::Empty;
}
