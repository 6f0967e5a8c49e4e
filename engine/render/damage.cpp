#include "engine/render/damage.h"

#include <algorithm>

namespace sl {

namespace {

float areaOf(const glm::vec4& r) { return std::max(0.0f, r.z - r.x) * std::max(0.0f, r.w - r.y); }
glm::vec4 unite(const glm::vec4& a, const glm::vec4& b) {
  return glm::vec4(glm::min(glm::vec2(a), glm::vec2(b)), glm::max(glm::vec2(a.z, a.w), glm::vec2(b.z, b.w)));
}
// What joining two boxes adds over drawing them apart.
float waste(const glm::vec4& a, const glm::vec4& b) { return areaOf(unite(a, b)) - areaOf(a) - areaOf(b); }

}  // namespace

bool damagedAreas(std::vector<DrawnItem>& now, std::vector<DrawnItem>& before, std::vector<glm::vec4>& areas,
                  size_t most) {
  areas.clear();
  glm::vec4 all(0.0f);
  if (!damagedArea(now, before, all)) return false;
  // Joining two boxes is cheap below a 64-pixel square's worth of pixels
  // between them; past a few dozen apart the whole lot is one box.
  constexpr float kCheap = 64.0f * 64.0f;
  constexpr size_t kMany = 32;
  auto add = [&](const glm::vec4& r) {
    for (glm::vec4& a : areas) {
      if (waste(a, r) <= kCheap) {
        a = unite(a, r);
        return;
      }
    }
    areas.push_back(r);
  };
  size_t i = 0, j = 0;
  // Both lists are sorted now: the walk of damagedArea again, box by box.
  auto byHash = [](const DrawnItem& a, const DrawnItem& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    for (int k = 0; k < 4; ++k) {
      if (a.rect[k] != b.rect[k]) return a.rect[k] < b.rect[k];
    }
    return false;
  };
  while ((i < now.size() || j < before.size()) && areas.size() <= kMany) {
    if (j == before.size() || (i < now.size() && byHash(now[i], before[j]))) {
      add(now[i++].rect);
    } else if (i == now.size() || byHash(before[j], now[i])) {
      add(before[j++].rect);
    } else {
      ++i, ++j;
    }
  }
  if (areas.size() > kMany) {
    areas.assign(1, all);
    return true;
  }
  // Joined boxes may now lie close to others; and no more than `most`: the
  // pair that wastes least is joined first.
  while (areas.size() > 1) {
    size_t bi = 0, bj = 1;
    float best = waste(areas[0], areas[1]);
    for (size_t a = 0; a < areas.size(); ++a) {
      for (size_t b = a + 1; b < areas.size(); ++b) {
        const float w = waste(areas[a], areas[b]);
        if (w < best) best = w, bi = a, bj = b;
      }
    }
    if (best > kCheap && areas.size() <= std::max<size_t>(most, 1)) break;
    areas[bi] = unite(areas[bi], areas[bj]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
  }
  return true;
}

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
