/*
 * Shows a rival's stored run of the level as a tinted ghost car with a name tag. start() loads the
 * run and spawns the car hidden, play() shows it, and each lateUpdate() then poses body and wheels
 * from the next recorded frame until the run ends and the car is hidden again. The tag is placed
 * after the car, from its new position. If start() gives up early, theGhost stays unset and the
 * other methods leave the scene alone.
 */
#include "game/ghost/rival_ghost.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/tyers.h"
#include "game/prefabs/vehicle_models.h"
#include "game/shell/ui_kit.h"

namespace game {

void RivalGhost::start() {
  const std::filesystem::path& folder = engine().platform().dataDir();
  const int level = GameManager::levelBeingPlayed();
  if (folder.empty() || !loadRivalInfo(folder, level, info)) return;
  const VehicleModel* model = nullptr;
  for (const VehicleModel& v : vehicleModels()) {
    if (v.name == info.vehicle) model = &v;
  }
  if (!model || !engine().hasPrefab(model->GhostName)) {
    sl::log::warning("Rival ghost of level " + std::to_string(level) + ": no ghost car for " + info.vehicle);
    return;
  }
  if (!loadStoredRun(rivalFolder(folder), kRivalGhostName, level, run) || run.frames() < 2) {
    // Drops whatever was loaded, so a run too short to play does not linger in the component.
    run = StoredRun{};
    return;
  }
  sl::Object* car = engine().spawn(model->GhostName);
  if (!car) return;
  // Not "Ghost": the player's own ghost finds its car by that tag, and the
  // overlap tint is the own ghost's.
  car->setTag("Rival");
  car->setName("RivalGhost");
  car->setActive(false);
  if (Tyers* tyers = car->get<Tyers>()) {
    // Both colours and the materials get the same tint, so the car looks the same whichever of
    // them is applied.
    tyers->OldColor = tyers->NewColor = kTint;
    for (const sl::MaterialPtr& m : tyers->CarMaterials) {
      if (m) m->setColor(kTint);
    }
  }
  theGhost = car;
  sl::log::info("Rival ghost of level " + std::to_string(level) + ": " + info.vehicle + ", " +
                std::to_string(run.frames()) + " frames");
  buildNameTag();
}

void RivalGhost::play() {
  // An index above zero means the run has already been started, so a finished run does not play
  // again.
  if (!theGhost || playing_ || lastmoveindex > 0) return;
  theGhost->setActive(true);
  playing_ = true;
}

void RivalGhost::lateUpdate() {
  sl::Object* car = theGhost.get();
  if (playing_ && car) {
    // Moves one recorded frame per call, without looking at the time marks. With 300 frames, 299
    // is the last one posed; at 300 the car is hidden, and the index stays there to block play().
    lastmoveindex += 1;
    const size_t i = static_cast<size_t>(lastmoveindex);
    if (i < run.body.size()) {
      car->setPosition(run.body[i].posMark());
      car->setRotation(run.body[i].rotMark());
      if (const Tyers* tyers = car->get<Tyers>()) {
        for (size_t w = 0; w < run.wheels.size() && w < tyers->wheels.size(); ++w) {
          sl::Object* wheel = tyers->wheels[w].get();
          // A wheel with a shorter recording than the body is skipped from its end on, while the
          // rest keep moving.
          if (!wheel || i >= run.wheels[w].size()) continue;
          wheel->setPosition(run.wheels[w][i].posMark1());
          wheel->setRotation(run.wheels[w][i].rotMark1());
        }
      }
    } else {
      playing_ = false;
      car->setActive(false);
    }
  }
  // Also runs when nothing is playing, which is what hides the tag once the car is inactive.
  placeNameTag();
}

void RivalGhost::buildNameTag() {
  sl::Object* hud = engine().findPath("Canvas/Hud");
  if (!hud) hud = engine().findPath("Canvas");
  if (!hud) return;
  sl::Object& tag = sl::RectTransform::create(*hud, "RivalTag", {0, 0}, {200, 58});
  // The backdrop is only decoration and must not catch pointer input meant for what lies under it.
  ui::image(tag, "Back", "ui/round", {0, 0}, {200, 58}, ui::kBackdrop).get<sl::Graphic>()->setRaycastTarget(false);
  ui::text(tag, "Caption", "rival.caption", {0, -14}, {190, 22}, 16, glm::vec4(glm::vec3(kTint), 1.0f));
  sl::Object& name = ui::label(tag, "Name", "", {0, 10}, {190, 30}, 24, ui::kText);
  if (info.name.empty()) {
    ui::localize(name, "rival.unnamed");
  } else {
    name.get<sl::Label>()->setText(info.name);
  }
  // Hidden until placeNameTag() has found a position for it.
  tag.setActive(false);
  nameTag = &tag;
}

// Over the car while it is shown and in front of the camera.
void RivalGhost::placeNameTag() {
  sl::Object* tag = nameTag.get();
  if (!tag) return;
  sl::Object* car = theGhost.get();
  sl::Camera* cam = sl::Camera::main();
  bool shown = car && car->activeInHierarchy() && cam;
  if (shown) {
    const glm::vec3 s = cam->worldToScreenPoint(car->position() + glm::vec3(0.0f, kTagHeight, 0.0f));
    const glm::vec2 vp = glm::vec2(cam->viewportSize());
    // Scales viewport pixels to canvas units and flips y. In a 1600 by 900 viewport the point
    // (400, 225) lands at 0.25 of the reference width and 0.75 of its height.
    const glm::vec2 at(s.x / vp.x * sl::Canvas::kReferenceSize.x, (1.0f - s.y / vp.y) * sl::Canvas::kReferenceSize.y);
    // Behind the camera, or far off the screen's edges.
    shown = s.z > 0.5f && at.x > -100.0f && at.x < sl::Canvas::kReferenceSize.x + 100.0f && at.y > -60.0f &&
            at.y < sl::Canvas::kReferenceSize.y + 60.0f;
    // The tag stands on that point, clear of the car's roof, and shrinks a
    // little with distance so a far rival hides less of the road.
    const float scale = std::clamp(14.0f / std::max(s.z, 1.0f), 0.6f, 1.0f);
    // At depth 20 the scale is 14 / 20 = 0.7 and the tag is raised by 33 * 0.7 = 23.1 units; from
    // about 23.3 on the scale stays at 0.6. The depth is held to at least 1 because the division
    // also runs for points behind the camera.
    if (shown) {
      tag->setLocalScale(glm::vec3(scale, scale, 1.0f));
      tag->setPosition(glm::vec3(at.x, at.y - 33.0f * scale, 0.0f));
    }
  }
  // Comes after the placing, so a tag that reappears is already in its new position.
  if (tag->activeSelf() != shown) tag->setActive(shown);
}

}  // namespace game
