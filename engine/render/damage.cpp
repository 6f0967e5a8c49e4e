#include "engine/render/damage.h"

#include <algorithm>

namespace sl {

bool damagedArea(std::vector<DrawnItem>& now, std::vector<DrawnItem>& before, glm::vec4& area) {
  auto byHash = [](const DrawnItem& a, const DrawnItem& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    for (int i = 0; i < 4; ++i) {
      if (a.rect[i] != b.rect[i]) return a.rect[i] < b.rect[i];
    }
    return false;
  };
  std::sort(now.begin(), now.end(), byHash);
  std::sort(before.begin(), before.end(), byHash);
  bool any = false;
  auto add = [&](const DrawnItem& d) {
    if (!any) {
      area = d.rect;
      any = true;
      return;
    }
    area = glm::vec4(glm::min(glm::vec2(area), glm::vec2(d.rect)), glm::max(glm::vec2(area.z, area.w), glm::vec2(d.rect.z, d.rect.w)));
  };
  size_t i = 0, j = 0;
  while (i < now.size() || j < before.size()) {
    if (j == before.size() || (i < now.size() && byHash(now[i], before[j]))) {
      add(now[i++]);
    } else if (i == now.size() || byHash(before[j], now[i])) {
      add(before[j++]);
    } else {
      ++i, ++j;
    }
  }
  return any;
}

}  // namespace sl
