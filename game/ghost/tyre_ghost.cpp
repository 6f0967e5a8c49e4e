/*
 * Supplies the wheel's side of the recorder: the file it uses, whether its vehicle is active, and
 * the ghost car it belongs to. The answers come from the scene tree, where the object's own name
 * picks the file and its grandparent is the vehicle, so renaming or reparenting a wheel changes
 * them.
 */
#include "game/ghost/tyre_ghost.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ghost/ghost_file.h"

namespace game {

std::filesystem::path TyreGhost::ghostFile() const {
  const std::string_view name = ghostName();
  const std::filesystem::path& folder = engine().platform().dataDir();
  if (!safeNamePart(name) || !safeNamePart(object().name()) || folder.empty()) {
    sl::log::warning("TyreGhost on " + object().path() + ": no ghost name or data folder; the wheel has no ghost file");
    return {};
  }
  return ghostWheelFile(folder, name, object().name(), levelNumber());
}

bool TyreGhost::vehicleActive() const {
  const sl::Object* parent = object().parent();
  const sl::Object* vehicle = parent ? parent->parent() : nullptr;
  return vehicle && vehicle->activeInHierarchy();
}

sl::Object* TyreGhost::ghostCar() const {
  // Starts at the ghost wheel itself and climbs to the nearest object tagged "Ghost"; an unset
  // theGhost gives null.
  for (sl::Object* o = theGhost.get(); o; o = o->parent()) {
    if (o->compareTag("Ghost")) return o;
  }
  return nullptr;
}

void TyreGhost::playGhostRecording() {
  if (sl::Object* w = theGhost.get()) w->setActive(true);
}

void TyreGhost::CreateGhost() {
  sl::Engine& e = engine();
  if (e.findWithTag("Ghost")) return;
  const std::string name = "Ghost" + std::to_string(levelNumber());
  if (!e.hasPrefab(name)) return;
  sl::Object* car = e.spawn(name);
  if (!car) return;
  car->setTag("Ghost");
  theGhost = car;
}

}  // namespace game
