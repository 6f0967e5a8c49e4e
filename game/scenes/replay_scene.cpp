/*
 * Sets up playback of a stored run: it settles which level and vehicle to show, builds that course
 * with a light and a follow camera, and lays out the transport controls. A single GhostReplay
 * component is the shared state. The choice writes its level and vehicle, the world step adds
 * camera, path, run and car, and the interface step adds the widgets it will update. Button clicks
 * travel back to it through a reference. The choice has to come first, because both later steps
 * read the level and vehicle from the component.
 */
#include "game/scenes/replay_scene.h"

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/vehicle/follow_camera.h"
#include "game/courses/course_catalogue.h"
#include "game/ghost/ghost_prefabs.h"
#include "game/ghost/ghost_replay.h"
#include "game/ghost/replay_choice.h"
#include "game/ghost/tyers.h"
#include "game/prefabs/vehicle_models.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;

// Hands back the button it was given, so a call can wrap the creation of a widget and still yield
// the object for further setup.
Object& bind(Object& button, sl::Ref<GhostReplay> viewer, std::function<void(GhostReplay&)> op) {
  button.get<sl::Button>()->addOnClick([viewer, op] {
    // The reference is tested at each click, not when the handler is made, so a click that finds
    // it empty does nothing.
    if (viewer) op(*viewer.get());
  });
  return button;
}

// The run asked for by the level list, else the stored level with the
// selected vehicle (or the first that has a ghost there).
void choose(sl::Engine& e, int& level, int& vehicle) {
  // Only read here: the fallbacks below change the two output values and leave the stored request
  // as it was.
  ReplayChoice& choice = ReplayChoice::of(e);
  level = choice.level;
  vehicle = choice.vehicle;
  // A level outside the catalogue, such as 0, counts as no request. The saved level replaces it
  // and is clamped, so a saved 0 becomes 1 and 45 becomes 30.
  if (level < 1 || level > CourseCatalogue::kCourseCount) level = std::clamp(sl::prefs().getInt(keys::Level), 1, 30);
  // A negative vehicle means none was asked for. This must follow the level fallback, since the
  // search for a ghost depends on the final level.
  if (vehicle < 0) vehicle = replayVehicleFor(e.platform().dataDir(), level, sl::prefs().getInt(keys::Vehicle));
}

// Course and camera are ready before the vehicle is looked at, so each early return below still
// leaves a scene to look at, only with viewer.car not set.
void buildWorld(sl::Engine& e, GhostReplay& viewer) {
  Object& sun = e.create("Sun");
  sun.setEuler({50, -30, 0});
  sun.add<sl::Light>();
  e.create("Environment").add<sl::Environment>();

  Object& cam = e.create("ReplayCam");
  cam.setTag("MainCamera");
  cam.add<sl::Camera>();
  auto& follow = cam.add<sl::FollowCamera>();
  follow.clearance = 0.45f;
  follow.distance = 8.0f;
  follow.height = 3.2f;
  viewer.camera = &cam;

  // Levels count from 1 and the catalogue from 0, so level 7 is course 6.
  const int i = viewer.level - 1;
  BuiltCourse course = CourseCatalogue::shared().build(e, nullptr, i);
  if (course.root) course.root->setActive(true);
  if (const Course* c = CourseCatalogue::shared().course(i)) viewer.path = c->path;
  if (course.startPoint) {
    // Uses the same 8 back and 3.2 up as the follow settings above, so change them together. A
    // start point at the origin facing +z puts the camera at (0, 3.2, -8).
    cam.setPosition(course.startPoint->position() - course.startPoint->forward() * 8.0f + glm::vec3(0, 3.2f, 0));
    cam.lookAt(course.startPoint->position());
  }

  const auto& models = vehicleModels();
  // Tested before the cast to size_t, which would turn -1 into a huge index.
  if (viewer.vehicle < 0 || viewer.vehicle >= static_cast<int>(models.size())) return;
  const VehicleModel& model = models[static_cast<size_t>(viewer.vehicle)];
  if (!loadStoredRun(e.platform().dataDir(), model.GhostName, viewer.level, viewer.run)) return;
  Object* car = e.spawn(model.GhostName);
  if (!car) {
    // The run has already been loaded at this point. Emptying it keeps the viewer from holding a
    // run that has no car to play it.
    viewer.run = StoredRun{};
    return;
  }
  // Watched alone, the car wears its own paint, barely see-through.
  car->setTag("Untagged");
  car->setName("ReplayCar");
  if (Tyers* tyers = car->get<Tyers>()) {
    for (const sl::MaterialPtr& m : tyers->CarMaterials) {
      // Alpha comes from the 0.9 here and not from the model's colour.
      if (m) m->setColor(glm::vec4(glm::vec3(model.colour), 0.9f));
    }
  }
  viewer.car = car;
}

// Widgets that change during playback are kept in the viewer's fields, while the rest are built
// and left alone. The handlers get ref instead of the plain viewer, so they can check it when
// clicked.
void buildUi(sl::Engine& e, GhostReplay& viewer, const sl::Ref<GhostReplay>& ref) {
  Object& canvas = ui::canvas(e, "Canvas");

  // Y grows downwards in these positions: the header sits at -318 and the transport bar at 306.
  ui::panel(canvas, "Header", {0, -318}, {1320, 88}, ui::kPanel);
  bind(ui::iconButton(canvas, "Leave", "ui/arrow-left", {-588, -318}, 62, ui::kSecondary), ref,
       [](GhostReplay& v) { v.Leave(); });
  ui::localize(ui::label(canvas, "Title", "", {-40, -318}, {760, 56}, 36, ui::kAccent), "replay.title",
               {std::to_string(viewer.level)});
  const auto& models = vehicleModels();
  // The same range test as in buildWorld, so an index outside the table leaves the name out
  // instead of reading past the end.
  if (viewer.vehicle >= 0 && viewer.vehicle < static_cast<int>(models.size())) {
    ui::text(canvas, "VehicleName", "vehicle." + models[static_cast<size_t>(viewer.vehicle)].name, {470, -318},
             {280, 44}, 26, ui::kTextDim);
  }
  Object& paused = ui::text(canvas, "PausedText", "replay.paused", {0, -236}, {400, 56}, 40, ui::kText);
  paused.setActive(false);
  viewer.pausedText = &paused;

  // The transport bar along the bottom: restart, play or pause, the four
  // speeds, the camera, and the run's progress over it.
  ui::panel(canvas, "Transport", {0, 306}, {1320, 108}, ui::kPanel);
  Object& bar = ui::progressBar(canvas, "Progress", {-90, 236}, {980, 14});
  viewer.progress = bar.get<sl::Slider>();
  Object& time = ui::label(canvas, "TimeText", "", {520, 236}, {200, 36}, 24, ui::kText);
  ui::localize(time, "replay.time", {"0.0", "0.0"});
  viewer.timeText = time.get<sl::LocalizedText>();

  bind(ui::iconButton(canvas, "Restart", "ui/restart", {-570, 306}, 76, ui::kPanelLight), ref,
       [](GhostReplay& v) { v.Restart(); });
  Object& pause = bind(ui::iconButton(canvas, "PauseToggle", "ui/pause", {-470, 306}, 76, ui::kPrimary), ref,
                       [](GhostReplay& v) { v.PauseToggle(); });
  // The icon is looked for among the button's children. If several carry an image, the last one is
  // kept.
  for (size_t k = 0; k < pause.childCount(); ++k) {
    if (auto* icon = pause.child(k)->get<sl::Image>()) viewer.pauseIcon = icon;
  }
  // The order matters: the position in this list is the number passed to SetSpeed, so 2 stands for
  // the speed labelled "1".
  const char* speeds[] = {"0.25", "0.5", "1", "2"};
  for (int k = 0; k < 4; ++k) {
    // The steps of 118 put the buttons at -320, -202, -84 and 34. At 106 wide, that leaves a gap
    // of 12 between neighbours.
    Object& b = ui::button(canvas, "Speed" + std::to_string(k), "", {-320.0f + 118.0f * static_cast<float>(k), 306.0f},
                           {106, 72}, ui::kPanelLight);
    ui::localize(b, "replay.speed", {speeds[k]});
    // k is captured by value, so each button keeps its own number after the loop has moved on.
    bind(b, ref, [k](GhostReplay& v) { v.SetSpeed(k); });
    // Added in the same order as the speeds, so an entry's place matches the number its button
    // sends.
    viewer.speedButtons.emplace_back(b.get<sl::Image>());
  }
  Object& cam = bind(ui::button(canvas, "NextView", "", {250, 306}, {230, 72}, ui::kSecondary), ref,
                     [](GhostReplay& v) { v.NextView(); });
  ui::localize(cam, "replay.chase");
  // The caption belongs to the button's child named "Text", so that is where the localized text is
  // fetched from, not from the button itself.
  if (Object* caption = cam.findChild("Text")) viewer.viewText = caption->get<sl::LocalizedText>();
  ui::text(canvas, "CameraCaption", "replay.camera", {470, 306}, {180, 40}, 22, ui::kTextDim);

  Object& hint = ui::text(canvas, "DragHint", "replay.drag", {0, 180}, {600, 40}, 26, ui::kText);
  hint.setActive(false);
  viewer.dragHint = &hint;

  Object& none = ui::panel(canvas, "NoRun", {0, 0}, {700, 160}, ui::kPanel);
  ui::text(none, "Message", "replay.none", {0, 0}, {660, 60}, 30, ui::kText);
  none.setActive(false);
  // Nothing here checks whether a run was loaded. The panel is only handed over hidden, and
  // showing it is left to the viewer.
  viewer.noRun = &none;

  Object& loading = buildLoadingScreen(canvas, "Loading", false);
  ui::localize(*loading.findChild("LoadingTitle"), "loading.title");
  ui::localize(*loading.findChild("Loadingimage"), "loading.wait");
  viewer.loading = &loading;
}

}  // namespace

void buildGhostReplay(sl::Engine& e) {
  // Comes before buildWorld, which spawns the car by its ghost name.
  registerGhostPrefabs(e);
  Object& host = e.create("GhostReplay");
  // Built hidden and shown last, so its start sees every widget.
  host.setActive(false);
  auto& viewer = host.add<GhostReplay>();
  // Writes straight into the component's fields, which the log line and both build steps below
  // then read.
  choose(e, viewer.level, viewer.vehicle);
  sl::log::info("Replay of level " + std::to_string(viewer.level) + ", vehicle " + std::to_string(viewer.vehicle));
  sl::Ref<GhostReplay> ref(&viewer);
  buildWorld(e, viewer);
  buildUi(e, viewer, ref);
  host.setActive(true);
}

}  // namespace game
