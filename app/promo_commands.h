#pragma once

namespace app {

class ScriptRunner;

// `promo fullscreen` and `promo video`: open the current scene's fullscreen
// cross-promotion window or start its fullscreen promo video, as the ad
// policy's openers do.
void installPromoCommands(ScriptRunner& runner);

}  // namespace app
