#pragma once

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace game {

class SelfCrossPromotionHandler;
class FullscreenCrossPromotionHandler;
class VideoCrossPromotionHandler;

// The small cross-promotion panel, placed on a screen; its window shows once
// it has an app to show.
SelfCrossPromotionHandler& buildSmallPromoPanel(sl::Object& screen, glm::vec2 pos);
// The fullscreen cross-promotion window over the whole scene, hidden until
// the ad policy opens it.
FullscreenCrossPromotionHandler& buildFullscreenPromo(sl::Engine& engine);
// The promo videos: the fullscreen one over the whole scene, and the small
// looping one on `smallScreen` when one is given.
VideoCrossPromotionHandler& buildVideoPromo(sl::Engine& engine, sl::Object* smallScreen = nullptr,
                                            glm::vec2 smallPos = {0, 0});

}  // namespace game
