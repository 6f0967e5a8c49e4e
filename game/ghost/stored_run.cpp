/*
 * Fills a StoredRun from a ghost's body file and four wheel files, checking poses before playback
 * code sees them. A bad body pose fails the whole load, while trouble with a wheel costs that
 * wheel alone, so callers must expect empty wheel lists beside a good body.
 */
#include "game/ghost/stored_run.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_set.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Poses nothing could have recorded would throw a car out of the world.
bool usable(const glm::vec3& p, const glm::quat& q) {
  constexpr float kFar = 1e6f;
  // A NaN fails each of these comparisons and is refused along with infinities. The dot product
  // refuses a near-zero quaternion, which could not be normalized.
  return std::abs(p.x) < kFar && std::abs(p.y) < kFar && std::abs(p.z) < kFar && std::abs(q.w) < kFar &&
         std::abs(q.x) < kFar && std::abs(q.y) < kFar && std::abs(q.z) < kFar && glm::dot(q, q) > 1e-6f;
}

}  // namespace

bool storedRunExists(const fs::path& folder, std::string_view ghostName, int level) {
  std::error_code ec;
  if (folder.empty() || ghostName.empty() || !fs::is_regular_file(ghostBodyFile(folder, ghostName, level), ec)) {
    return false;
  }
  // Incomplete is the one state refused here; whatever else checkGhostSet returns passes.
  return checkGhostSet(ghostSetManifest(folder, ghostName, level)) != GhostSetState::Incomplete;
}

bool loadStoredRun(const fs::path& folder, std::string_view ghostName, int level, StoredRun& out) {
  out = StoredRun{};
  if (!storedRunExists(folder, ghostName, level)) return false;
  if (!readGhostFile(ghostBodyFile(folder, ghostName, level), out.body)) return false;
  for (const GhostShot& s : out.body) {
    if (!usable(s.posMark(), s.rotMark())) {
      sl::log::warning("Ghost " + std::string(ghostName) + std::to_string(level) + " holds a pose nothing recorded");
      out = StoredRun{};
      return false;
    }
  }
  for (size_t w = 0; w < out.wheels.size(); ++w) {
    const fs::path file = ghostWheelFile(folder, ghostName, sl::VehicleController::kWheelNames[w], level);
    std::error_code ec;
    if (!fs::exists(file, ec) || !readGhostFile(file, out.wheels[w])) {
      out.wheels[w].clear();
      continue;
    }
    for (const GhostShot1& s : out.wheels[w]) {
      if (!usable(s.posMark1(), s.rotMark1())) {
        // One bad pose drops the whole wheel, since removing a single frame would shift the later
        // ones to lower indices.
        out.wheels[w].clear();
        break;
      }
    }
  }
  return true;
}

}  // namespace game
