/*
 * Fills the level manager with the vehicle names and one entry per course. A course's numbers and
 * start point are stored right away, while its clock, end point, coins and other parts are looked
 * up by a callback once the course is built for showing. A separate function reads the store page
 * address from a JSON file.
 */
#include "game/scenes/gameplay_content.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "game/courses/course_catalogue.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_props.h"
#include "game/ghost/ghost_prefabs.h"
#include "game/prefabs/vehicle_prefabs.h"

namespace game {

void buildGamePlayContent(sl::Engine& e, GameManager& gm) {
  registerVehiclePrefabs(e);
  registerGhostPrefabs(e);
  registerPropPrefabs(e);
  for (const VehicleModel& v : vehicleModels()) gm.VehicleTemplates.push_back(v.name);

  sl::Object& levels = e.create("Levels");
  const CourseCatalogue& catalogue = CourseCatalogue::shared();
  // Sized before the loop, so an entry's index matches the catalogue's even when a course has no
  // description and its entry keeps the default values.
  gm.Levels.resize(CourseCatalogue::kCourseCount);
  for (int i = 0; i < CourseCatalogue::kCourseCount; ++i) {
    LevelsInfo& entry = gm.Levels[static_cast<size_t>(i)];
    const CourseDesc* d = catalogue.info(i);
    if (!d) continue;  // logged by the catalogue; this level refuses to start
    entry.LevelNo = d->LevelNo;
    entry.NoOfCoins = d->NoOfCoins;
    entry.Earn_speed = d->Earn_speed;
    entry.LevelTime = d->LevelTime;
    entry.Level1stRunEarning = d->Level1stRunEarning;
    entry.Level1StarEarning = d->Level1StarEarning;
    entry.Level2StarEarning = d->Level2StarEarning;
    entry.LevelBasicEarning = d->LevelBasicEarning;
    // Only the level being played is shown, so only its course is built
    // beyond its start point; the entry learns the rest when it is.
    sl::Ref<GameManager> ref(&gm);
    // The callback runs later, so it holds the ref and the index, not the entry, and checks both
    // again before it writes.
    BuiltCourse built = catalogue.buildOnShow(e, &levels, i, [ref, i](const BuiltCourse& b) {
      if (!ref || i >= static_cast<int>(ref->Levels.size())) return;
      LevelsInfo& info = ref->Levels[static_cast<size_t>(i)];
      info.Clock = b.clock;
      info.EndPoint = b.root->findChild("EndPoint");
      info.Nos = b.root->findChild("Nos");
      info.Coins = b.root->findChild("Coins");
      info.CheckPoints = b.root->findChild("CheckPoints");
      info.LevelEnv = b.root->findChild("LevelEnv");
      info.GamOverTrigger = b.root->findChild("GamOverTrigger");
    });
    if (!built.root) continue;
    attachProps(*built.root);
    entry.StartPoint = built.startPoint;
  }
}

std::string gameplayStoreAppPage() {
  if (auto j = sl::Assets::loadJson("urls.json")) {
    sl::JsonReader r(*j, "urls.json");
    std::string page = r.string("storeAppPage");
    // A file that does not load and a bad field both end in an empty string; only the bad field is
    // logged here.
    if (r.ok()) return page;
    sl::log::error(r.error());
  }
  return {};
}

}  // namespace game
