/*
 * Keeps the list of live spot lights: enabling adds a light, disabling or destroying removes it.
 */
#include "engine/render/light.h"

namespace sl {
namespace {
std::vector<SpotLight*>& spotList() {
  // Built on first use, so static initialisation order does not matter.
  static std::vector<SpotLight*> list;
  return list;
}
}  // namespace

SpotLight::~SpotLight() { leaveLiveList(spotList(), *this, &SpotLight::liveIndex_); }

const std::vector<SpotLight*>& SpotLight::live() { return spotList(); }

void SpotLight::onEnable() { joinLiveList(spotList(), *this, &SpotLight::liveIndex_); }

void SpotLight::onDisable() { leaveLiveList(spotList(), *this, &SpotLight::liveIndex_); }

}  // namespace sl
