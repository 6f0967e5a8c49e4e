/*
 * Builds the garage: a 3D showroom, the selection screen over it, its dialogs, the paint shop and
 * a front layer with the title and the daily reward. The builders create objects and store their
 * pointers in VehicleSelection, ColorChanger and MainMenu, and button clicks call back into those.
 * One vehicle index runs through the models, cars, prices, stats, names and dots, so these lists
 * must keep the same order. Small components poll that index and the stored preferences and bring
 * the picture into line. The order of building matters, because later builders look up earlier
 * objects by name or component. buildGarage runs buildGarageScreens first and then fills in the
 * settings, the language choice and the queue of first-start dialogs.
 */
#include "game/scenes/garage_scene.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/localization.h"
#include "engine/platform/daily_reward.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/store/store_system.h"
#include "engine/tween/clip.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/garage/color_changer.h"
#include "game/garage/display_car.h"
#include "game/garage/garage_settings.h"
#include "game/garage/paint_settings.h"
#include "game/garage/stored_paint.h"
#include "game/garage/vehicle_name_text.h"
#include "game/garage/vehicle_selection.h"
#include "game/garage/vehicle_tutorial.h"
#include "game/gameplay/camera_rotate.h"
#include "game/gameplay/start_components.h"
#include "game/prefabs/vehicle_models.h"
#include "game/progress/pref_keys.h"
#include "game/scenes/promo_panels.h"
#include "game/scenes/showroom_stage.h"
#include "game/shell/first_start_dialogs.h"
#include "game/shell/loading_manager.h"
#include "game/shell/main_menu.h"
#include "game/shell/profile_dialog.h"
#include "game/shell/rate_us_dialog.h"
#include "game/shell/settings_dialog.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using Action = std::function<void()>;

// Turns a method without arguments into a click action. The target is held through a Ref and
// tested when the action runs, so an empty Ref turns the click into a no-op.
template <class C>
Action call(C& target, void (C::*fn)()) {
  sl::Ref<C> ref(&target);
  return [ref, fn] {
    if (ref) (ref.get()->*fn)();
  };
}

// The same for a method that takes an index. The argument is copied when the button is built, so
// each button of a row keeps its own number.
template <class C>
Action call(C& target, void (C::*fn)(int), int arg) {
  sl::Ref<C> ref(&target);
  return [ref, fn, arg] {
    if (ref) (ref.get()->*fn)(arg);
  };
}

// The object must carry a Button, since the pointer is used unchecked. Handlers are added and not
// replaced, which the bonus, privacy and daily reward buttons rely on to run two actions on one
// click.
void onClick(sl::Object& button, Action a) { button.get<sl::Button>()->addOnClick(std::move(a)); }

// Hides the object itself and leaves any state behind it alone, so buttons that must also report
// the choice add a second handler.
Action hide(sl::Object& o) {
  sl::Ref<sl::Object> ref(&o);
  return [ref] {
    if (ref) ref->setActive(false);
  };
}

// A dialog: a dimmed screen that takes every touch, and its box as the first
// child (the one the entrance punch scales), with a coloured title band.
sl::Object& dialog(sl::Object& canvas, const std::string& name, const std::string& title, glm::vec2 size,
                   glm::vec4 band = ui::kPrimary) {
  // The root is the dimmed screen and the box must stay its first child, because box() and the
  // reward punch fetch it by that position.
  sl::Object& root = ui::backdrop(canvas, name, {0.02f, 0.03f, 0.08f, 0.62f});
  sl::Object& box = ui::panel(root, "Box", {0, 0}, size, ui::kPanel);
  // Positions count from the box's centre with y downward. A box 400 high has its top at -200, so
  // the band's centre is at -160 and its 80 units run from -200 to -120.
  ui::panel(box, "Band", {0, -size.y * 0.5f + 40.0f}, {size.x, 80}, band);
  ui::label(box, "Title", title, {0, -size.y * 0.5f + 40.0f}, {size.x - 40.0f, 70}, 40, ui::kText);
  // Dialogs start hidden; a caller that wants one open at the start must activate it after this
  // returns.
  root.setActive(false);
  return root;
}

// Works on what dialog() returned. A root without children would make this dereference fail.
sl::Object& box(sl::Object& dialogRoot) { return *dialogRoot.child(0); }

sl::Object& text(sl::Object& parent, const std::string& name, const std::string& s, glm::vec2 pos, float width,
                 int size = 28, glm::vec4 color = ui::kTextDim) {
  return ui::label(parent, name, s, pos, {width, static_cast<float>(size) * 1.5f}, size, color);
}

// Makes a readable caption from a joined name, for vehicles without a translation. A space goes in
// before a capital that does not follow another capital: "SportCar" becomes "SPORT CAR", while
// "GTRacer" becomes "GTRACER". The casts to unsigned char are needed because the cctype functions
// are undefined for negative char values.
std::string displayName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(name[i - 1]))) {
      out += ' ';
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Shows `target` exactly while `source` shows, polled after the frame's
// updates (from an object that stays shown).
class ShownWith : public sl::Component {
 public:
  // Both ends are Refs and both must be filled in; while either is empty the component leaves the
  // target as it is.
  sl::Ref<sl::Object> source, target;
  void lateUpdate() override {
    if (!source || !target) return;
    // The source is judged together with its parents, so hiding a parent of the source also hides
    // the target. The target's own flag is compared first, so setActive runs on a change and not
    // on each frame.
    const bool on = source->activeInHierarchy();
    if (target->activeSelf() != on) target->setActive(on);
  }
};

// Marks what the player chose: the pattern of the vehicle on display and,
// in the paint shop, the applied colour (a ring) and the previewed one (a
// dot). Polled like every other value on screen.
class ChoiceMarks : public sl::Component {
 public:
  // Either of these may be empty, and its half of update() is then skipped. The garage half is
  // connected in buildGarageScreens, the paint half later by buildPaintShop.
  sl::Ref<VehicleSelection> garage;
  sl::Ref<ColorChanger> paint;
  std::vector<sl::Ref<sl::Image>> patterns;
  // Both lists are indexed by colour, in the order of the swatches.
  std::vector<sl::Ref<sl::Object>> rings, dots;

  void update() override {
    const sl::PrefStore& prefs = sl::prefs();
    if (garage) {
      // The pattern is stored per vehicle, so the key is built from the vehicle now on display and
      // the highlight moves when the player turns to another car.
      const int chosen = prefs.getInt(keys::PaintCarTexture(garage->carindex));
      for (size_t k = 0; k < patterns.size(); ++k) {
        if (patterns[k]) patterns[k]->setColor(static_cast<int>(k) == chosen ? ui::kSecondary : ui::kPanelLight);
      }
    }
    if (paint) {
      // The first swatch is the vehicle's own colour.
      const size_t car = static_cast<size_t>(std::max(0, paint->carindex));
      // The index was clamped to 0 before the cast, as a negative value would turn into a huge
      // unsigned one. The swatch is recoloured here because its colour depends on the car being
      // painted.
      if (!paint->ColorButtons.empty() && paint->ColorButtons[0] && car < paint->FactoryColors.size()) {
        paint->ColorButtons[0]->get<sl::Image>()->setColor(paint->FactoryColors[car]);
      }
      // Ring and dot exclude each other. With colour 2 applied and colour 4 being tried, swatch 2
      // gets the ring and swatch 4 the dot; once both are 4, swatch 4 has just the ring.
      const int applied = prefs.getInt(keys::CarColorIndex(paint->carindex));
      for (size_t j = 0; j < rings.size(); ++j) {
        const bool on = static_cast<int>(j) == applied;
        if (rings[j] && rings[j]->activeSelf() != on) rings[j]->setActive(on);
        const bool preview = static_cast<int>(j) == paint->ColorIndex && !on;
        if (j < dots.size() && dots[j] && dots[j]->activeSelf() != preview) dots[j]->setActive(preview);
      }
    }
  }
};

// The purchase dialog names the vehicle on display and its price.
class PurchaseText : public sl::Component {
 public:
  // Both PurchaseText objects are created by buildDialogs with an empty name list;
  // buildGarageScreens copies the names in afterwards.
  sl::Ref<VehicleSelection> garage;
  sl::Ref<sl::LocalizedText> text;
  std::vector<std::string> names;

  // Forgets the last vehicle shown, so the next show() writes the text again whenever the dialog
  // opens.
  void onEnable() override { shown_ = -1; }
  void update() override { show(); }
  void show() {
    if (!garage || !text) return;
    const int i = garage->carindex;
    const uint64_t rev = sl::Localization::of(engine()).revision();
    // show() is polled on each update, so it stops here unless the vehicle or the language
    // revision has changed. The revision is needed because the name is resolved to plain text
    // below and would otherwise stay in the old language.
    if (i == shown_ && rev == revision_) return;
    shown_ = i;
    revision_ = rev;
    // Needs an entry in both lists. The index has already been recorded above, so one out of range
    // leaves the old text in place and is not tried again until the vehicle, the language or the
    // enabled state changes.
    if (i < 0 || static_cast<size_t>(i) >= names.size() || static_cast<size_t>(i) >= garage->Price.size()) return;
    const sl::Localization& loc = sl::Localization::of(engine());
    const std::string& n = names[static_cast<size_t>(i)];
    // The order is fixed by the text pattern's arguments: the name first, then the price. A name
    // may be a translation key or a finished caption, so it is looked up only if the key exists.
    text->setArgs({loc.hasKey(n) ? loc.text(n) : n, std::to_string(garage->Price[static_cast<size_t>(i)])});
  }

 private:
  int shown_ = -1;
  uint64_t revision_ = 0;
};

// The camera the showroom is drawn from follows the orbit, except behind a
// dimmed screen: there the picture holds still while the orbit itself goes
// on turning, so a player reading or typing in a dialog costs a redraw of
// what changes in it now and then, not the whole showroom every frame. When
// the car is uncovered the view swings round to the orbit instead of
// jumping there.
class ShowroomView : public sl::Component {
 public:
  // Length of the swing back to the orbit; the frame time is divided by it, so catchUp_ runs from
  // 0 to 1.
  static constexpr float kCatchUpSeconds = 0.5f;
  sl::Ref<sl::Object> orbit;
  // The centre of the orbit. Without it the swing cannot be computed and the view goes straight to
  // the orbit's pose.
  sl::Ref<sl::Object> pivot;

  // Moves between three states: held while the screen is dimmed, catching up just after, and
  // following otherwise. It runs after the frame's updates so that it reads the orbit's pose for
  // this frame.
  void lateUpdate() override {
    if (!orbit) return;
    const sl::UiSystem* ui = sl::UiSystem::find(engine());
    // One point, half the reference size, stands for the whole screen. If no UI system is found
    // the view counts as uncovered.
    if (ui && ui::dimmedAt(*ui, sl::Canvas::kReferenceSize * 0.5f)) {
      held_ = true;
      return;
    }
    // The first uncovered frame records where the view stands now. If another dialog opens during
    // the swing, the next swing therefore starts from the place reached and not from the earlier
    // one.
    if (held_) {
      held_ = false;
      catchUp_ = 0.0f;
      fromPosition_ = object().position();
      fromRotation_ = object().rotation();
    }
    if (catchUp_ < 0.0f || !pivot) return follow();
    catchUp_ += clock().deltaTime() / kCatchUpSeconds;
    // The swing ends by following exactly, and -1 keeps the later frames on the plain path.
    if (catchUp_ >= 1.0f) {
      catchUp_ = -1.0f;
      return follow();
    }
    // Both poses lie on the orbit's circle round the turntable's vertical
    // axis: turn the held one part of the way, the short way round.
    const glm::vec3 c = pivot->position();
    // Offsets from the pivot seen from above, with z stored in the y component. The orbit's offset
    // is read afresh on each frame, so the swing aims at where the orbit is now.
    const glm::vec2 a{fromPosition_.x - c.x, fromPosition_.z - c.z};
    const glm::vec2 b{orbit->position().x - c.x, orbit->position().z - c.z};
    // Signed angle about the vertical axis from a to b, within half a turn either way, which gives
    // the shorter direction. With a on +z and b on +x it is atan2(1, 0), or 90 degrees, and a 90
    // degree turn about +y does take +z to +x.
    const float angle = std::atan2(a.y * b.x - a.x * b.y, glm::dot(a, b));
    // Eases in and out: a quarter of the time gives about 0.16 of the angle, half the time gives
    // 0.5.
    const float t = catchUp_ * catchUp_ * (3.0f - 2.0f * catchUp_);
    const glm::quat turn = glm::angleAxis(angle * t, glm::vec3(0, 1, 0));
    // Position and rotation get the same turn, so the camera keeps its aim relative to the pivot
    // and its height does not change.
    object().setPosition(c + turn * (fromPosition_ - c));
    object().setRotation(turn * fromRotation_);
  }

  // Copies the orbit's pose at once. buildStage calls it as well, so that the camera has a valid
  // pose before the first lateUpdate.
  void follow() {
    if (!orbit) return;
    object().setPosition(orbit->position());
    object().setRotation(orbit->rotation());
  }

 private:
  // Set while covered; finding it still set on an uncovered frame is what starts the swing.
  bool held_ = false;
  float catchUp_ = -1.0f;  // < 0: not catching up
  glm::vec3 fromPosition_{0.0f};
  glm::quat fromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

// What the interface needs from the showroom. The pointers are plain references to objects the
// engine created, and cars follows the order of the models.
struct Stage {
  sl::Object* turntable = nullptr;
  sl::Object* particles = nullptr;
  sl::AudioSource* click = nullptr;
  sl::AudioSource* music = nullptr;
  std::vector<sl::Object*> cars;
};

// The showroom: a lit turntable with every vehicle's model on it (only the
// one on display shown) and the camera that orbits it.
Stage buildStage(sl::Engine& e, const std::vector<VehicleModel>& models) {
  Stage s;
  sl::Object& world = e.create("Stage");
  auto& env = world.add<sl::Environment>();
  env.sky.zenith = {0.05f, 0.07f, 0.16f};
  env.sky.horizon = {0.30f, 0.22f, 0.42f};
  env.sky.ground = {0.06f, 0.06f, 0.09f};
  env.sky.sunDisc = false;
  env.fog.color = {0.12f, 0.10f, 0.20f};
  env.fog.start = 18.0f;
  env.fog.end = 60.0f;
  env.ambient = {0.50f, 0.50f, 0.62f};

  sl::Object& sun = e.create("Sun", &world);
  sun.setEuler({50.0f, 30.0f, 0.0f});
  sun.add<sl::Light>().setIntensity(1.1f);

  // Polished concrete: a little gloss, so the lamps and the car show in it.
  auto floorMat = sl::Material::make({0.16f, 0.17f, 0.22f, 1.0f}, "asphalt");
  floorMat->setTextureScale({3.0f, 3.0f});
  floorMat->setGloss(0.35f);
  sl::Object& floor = e.create("Floor", &world);
  floor.add<sl::MeshRenderer>(sl::meshes::plane({30.0f, 30.0f}), floorMat);
  buildShowroomStage(world);

  auto ringMat = sl::Material::make({1.0f, 0.55f, 0.10f, 1.0f});
  ringMat->setEmissive({1.2f, 0.55f, 0.1f});
  sl::Object& ring = e.create("Ring", &world);
  // The ring's radius of 4.1 against the turntable's 3.9 leaves a glowing rim 0.2 wide around it.
  // It casts no shadow.
  ring.setLocalPosition({0.0f, 0.02f, 0.0f});
  ring.add<sl::MeshRenderer>(sl::meshes::cylinder(4.1f, 0.04f, 64), ringMat).setCastShadows(false);

  auto tableMat = sl::Material::make({0.22f, 0.24f, 0.30f, 1.0f});
  tableMat->setGloss(0.7f);
  sl::Object& table = e.create("Turntable", &world);
  table.setLocalPosition({0.0f, 0.06f, 0.0f});
  table.add<sl::MeshRenderer>(sl::meshes::cylinder(3.9f, 0.12f, 64), tableMat);
  s.turntable = &table;

  sl::Object& cars = e.create("Cars", &world);
  // The cars hang from a node of their own and not from the turntable, raised to 0.12 to match the
  // table's height of 0.12. The camera does the orbiting, so the cars can stand still.
  cars.setLocalPosition({0.0f, 0.12f, 0.0f});
  cars.setLocalEuler({0.0f, 200.0f, 0.0f});
  for (size_t i = 0; i < models.size(); ++i) {
    const int index = static_cast<int>(i);
    sl::Object& car = buildDisplayCar(cars, "Cars" + std::to_string(i), models[i], index);
    // The stored paint goes on after the model is built, under the same index that the preferences
    // use. Cars other than the first are painted too, so each is ready when the player reaches it.
    applyStoredPaint(car, index);
    // Exactly one car may show, and the display starts at vehicle 0.
    car.setActive(index == 0);
    s.cars.push_back(&car);
  }

  sl::Object& rig = e.create("CameraOrbit", &world);
  // The position must be set before lookAt, which aims from where the object stands.
  rig.setPosition({0.0f, 2.1f, -7.2f});
  rig.lookAt({0.0f, 0.75f, 0.0f});
  rig.add<CameraRotate>().vehicleRoot = &table;
  // The drawing camera is separate from the orbiting rig, which lets the rig keep turning while
  // ShowroomView holds the picture.
  sl::Object& cam = e.create("MainCamera", &world);
  cam.setTag("MainCamera");
  cam.add<sl::Camera>().setFieldOfView(60.0f);
  auto& view = cam.add<ShowroomView>();
  view.orbit = &rig;
  view.pivot = &table;
  // Must come after the orbit is assigned, since follow() does nothing without it.
  view.follow();

  // A child of the camera, so the confetti stays in front of the view wherever the orbit has got
  // to. It starts inactive and is switched on by whoever celebrates.
  sl::Object& particles = e.create("Particles", &cam);
  particles.setLocalPosition({0.0f, -2.5f, 7.0f});
  particles.setLocalEuler({-10.0f, 0.0f, 0.0f});
  particles.add<sl::ParticleSystem>(sl::ParticlePreset::Confetti);
  particles.setActive(false);
  s.particles = &particles;

  sl::Object& audio = e.create("Audio", &world);
  s.click = &e.create("ClickSound", &audio).add<sl::AudioSource>("click");
  auto& music = e.create("GameMusic", &audio).add<sl::AudioSource>("music", true);
  music.setPlayOnEnable(true);
  s.music = &music;
  return s;
}

// A stat row: caption and a bar that fills from the left.
sl::Image& statBar(sl::Object& parent, const std::string& name, const std::string& caption, float y) {
  text(parent, name + "Caption", caption, {-30, y - 22}, 200, 22, ui::kTextDim)
      .get<sl::Label>()
      ->setAlignment(sl::TextAlign::MiddleLeft);
  // The track has the same place and size as the bar and is made first, so it shows through
  // wherever the bar is not filled.
  ui::image(parent, name + "Track", "ui/bar", {0, y + 6}, {260, 18}, ui::kTrack);
  sl::Object& bar = ui::image(parent, name, "ui/bar", {0, y + 6}, {260, 18}, ui::kPrimary);
  auto* img = bar.get<sl::Image>();
  img->setFillMethod(sl::FillMethod::Horizontal);
  // Starts empty; the returned image is kept by VehicleSelection, which holds the values to show.
  img->setFillAmount(0.0f);
  return *img;
}

// An entrance that slides an object in from `offset`, played from outside.
void entrance(sl::Object& o, glm::vec3 offset) {
  auto& clip = o.add<sl::Clip>();
  // The resting place is read now, so the object must already be laid out when this is called.
  // With an offset of -120 in y the header begins 120 above its place and slides down in 0.45
  // seconds.
  const glm::vec3 at = o.localPosition();
  clip.add("Enter").moveLocal("", at + offset, at, 0.0f, 0.45f, sl::Ease::QuadOut);
}

void buildHeader(sl::Object& screen, VehicleSelection& vs) {
  sl::Object& header = ui::panel(screen, "Header", {0, -318}, {1280, 84}, {0.06f, 0.08f, 0.14f, 0.88f});
  onClick(ui::iconButton(header, "Back", "ui/arrow-left", {-585, 0}, 62, ui::kPanelLight), call(vs, &VehicleSelection::Back));
  text(header, "Title", "garage.title", {0, 0}, 300, 40, ui::kText);
  sl::Object& cash = ui::panel(header, "Cash", {440, 0}, {250, 58}, ui::kTrack);
  ui::image(cash, "Icon", "ui/cash", {-92, 0}, {44, 44}, ui::kAccent);
  // The label starts at "0" and is reached afterwards through this pointer.
  vs.EarningText = text(cash, "EarningText", "0", {20, 0}, 170, 34, ui::kAccent).get<sl::Label>();
  sl::Object& more = ui::button(header, "WatchVideoFuncShow", "+", {600, 0}, {58, 58}, ui::kSuccess);
  more.get<sl::Image>()->setPicture("ui/circle");
  // The label is found by the child name "Text" and used unchecked, so this relies on ui::button
  // giving its caption that name.
  more.findChild("Text")->get<sl::Label>()->setFontSize(44);
  onClick(more, call(vs, &VehicleSelection::WatchVideoFuncShow));
  vs.Header = &header;
  entrance(header, {0, -120, 0});
}

void buildStats(sl::Object& screen, VehicleSelection& vs, const std::vector<VehicleModel>& models) {
  // The name "StatsPanel" is looked up by buildCarControls and by buildGarageScreens, both without
  // a null check; renaming it here means changing it there.
  sl::Object& panel = ui::panel(screen, "StatsPanel", {-470, -40}, {320, 360}, {0.08f, 0.10f, 0.18f, 0.86f});
  sl::Object& name = text(panel, "VehicleName", "", {0, -140}, 300, 34, ui::kText);
  vs.Speed = &statBar(panel, "Speed", "garage.speed", -70);
  vs.Acceleration = &statBar(panel, "Acceleration", "garage.acceleration", -5);
  vs.Handle = &statBar(panel, "Handle", "garage.handling", 60);
  vs.Grip = &statBar(panel, "Grip", "garage.grip", 125);
  auto& names = panel.add<VehicleNameText>();
  const sl::Localization& loc = sl::Localization::of(panel.engine());
  for (const VehicleModel& s : models) {
    const std::string key = "vehicle." + s.name;
    // Each entry is a translation key where one exists and a finished caption otherwise.
    // PurchaseText gets a copy of this list and tells the two apart with the same hasKey test.
    names.names.push_back(loc.hasKey(key) ? key : displayName(s.name));
  }
  names.label = name.get<sl::Label>();
}

void buildCarControls(sl::Object& screen, VehicleSelection& vs, int count) {
  sl::Object& left = ui::iconButton(screen, "LeftBtn", "ui/arrow-left", {-250, 10}, 92, ui::kSecondary);
  onClick(left, call(vs, &VehicleSelection::LeftBtnFun));
  left.setActive(false);  // the display starts at vehicle 0
  sl::Object& right = ui::iconButton(screen, "RightBtn", "ui/arrow-right", {250, 10}, 92, ui::kSecondary);
  onClick(right, call(vs, &VehicleSelection::RightBtnFun));
  vs.LeftBtn = &left;
  vs.RightBtn = &right;

  sl::Object& lock = ui::panel(screen, "LockImage", {0, -200}, {200, 64}, {0.0f, 0.0f, 0.0f, 0.55f});
  // The badge lies over the showroom but takes no touches, so it cannot block what is behind it.
  lock.get<sl::Image>()->setRaycastTarget(false);
  ui::image(lock, "Icon", "ui/lock", {-68, 0}, {36, 36}, ui::kAccent);
  text(lock, "Text", "garage.locked", {20, 0}, 130, 30, ui::kText);
  lock.setActive(false);
  vs.LockImage = &lock;

  sl::Object& dots = sl::RectTransform::create(screen, "Dots", {0, 168}, {300, 30});
  // Requires buildStats to have run on the same screen, since the dots are handed to the component
  // it created.
  auto* names = screen.find("StatsPanel")->get<VehicleNameText>();
  for (int i = 0; i < count; ++i) {
    // Centres the row whatever the count: with 5 vehicles the first dot is at -68, the middle one
    // at 0 and the last at 68. The dots are pushed in vehicle order, so their position in the list
    // is the vehicle index.
    sl::Object& d = ui::button(dots, "CarSelectIndex" + std::to_string(i), "",
                               {(static_cast<float>(i) - (count - 1) * 0.5f) * 34.0f, 0}, {20, 20}, ui::kText);
    d.get<sl::Image>()->setPicture("ui/circle");
    onClick(d, call(vs, &VehicleSelection::CarSelectIndex, i));
    names->dots.push_back(d.get<sl::Image>());
  }

  sl::Object& tag = ui::panel(screen, "PriceTag", {0, 222}, {280, 60}, {0.06f, 0.08f, 0.14f, 0.88f});
  ui::image(tag, "Icon", "ui/cash", {-100, 0}, {42, 42}, ui::kAccent);
  vs.PriceText = text(tag, "PriceText", "OWNED", {20, 0}, 200, 34, ui::kAccent).get<sl::Label>();

  // Buy and Select occupy the same spot, so they must not show together; Buy starts hidden. Both
  // pointers go to VehicleSelection so that it can switch between them.
  sl::Object& buy = ui::button(screen, "Buybtn", "garage.buy", {0, 300}, {300, 78}, ui::kSuccess);
  onClick(buy, call(vs, &VehicleSelection::BuyBtn));
  buy.setActive(false);
  sl::Object& select = ui::button(screen, "selectbtn", "garage.select", {0, 300}, {300, 78}, ui::kPrimary);
  onClick(select, call(vs, &VehicleSelection::SelectBtn));
  vs.Buybtn = &buy;
  vs.selectbtn = &select;
}

void buildButtonBar(sl::Object& screen, VehicleSelection& vs) {
  sl::Object& bar = sl::RectTransform::create(screen, "Buttons", {0, 300}, {1280, 90});
  // One row per button: the object's name, picture, caption key, x position, colour and the method
  // its click calls.
  struct Entry {
    const char* name;
    const char* picture;
    const char* caption;
    float x;
    glm::vec4 color;
    void (VehicleSelection::*fn)();
  };
  // The buttons keep to the two ends, x from -590 to -335 and from 420 to 590. The middle stays
  // free for Buy and Select, which sit at the same height and reach from -150 to 150.
  const Entry entries[] = {
      {"SettingFunc", "ui/gear", "garage.settings", -590, ui::kPanelLight, &VehicleSelection::SettingFunc},
      {"RateUsDialoge", "ui/star", "garage.rate", -505, ui::kPanelLight, &VehicleSelection::RateUsDialoge},
      {"MoreApp", "ui/more", "garage.more", -420, ui::kPanelLight, &VehicleSelection::MoreApp},
      {"PrivacyPolicyOpen", "ui/lock", "garage.privacy", -335, ui::kPanelLight, &VehicleSelection::PrivacyPolicyOpen},
      {"ShowLeaderBoard", "ui/podium", "garage.leaderboard", 420, ui::kPanelLight, &VehicleSelection::ShowLeaderBoard},
      {"ShowAchievement", "ui/trophy", "garage.achievements", 505, ui::kPanelLight, &VehicleSelection::ShowAchievement},
      {"ExitFunc", "ui/close", "garage.quit", 590, ui::kDanger, &VehicleSelection::ExitFunc},
  };
  // Each icon says what it does in a caption under it.
  for (const Entry& en : entries) {
    sl::Object& b = ui::iconButton(bar, en.name, en.picture, {en.x, -10}, 60, en.color);
    onClick(b, call(vs, en.fn));
    ui::label(b, "Caption", en.caption, {0, 42}, {84, 22}, 14, ui::kText);
  }
  vs.Buttons = &bar;
  entrance(bar, {0, 140, 0});
}

// Body textures for the vehicle on display, and the door to the paint shop.
sl::Object& buildPatterns(sl::Object& screen, VehicleSelection& vs) {
  // The rows are made once from vehicle 0's textures and are not rebuilt when the display changes.
  // PaintToCar receives the row number.
  const std::vector<BodyTexture>& textures = paintSettings().texturesOf(0);
  // The height grows by 58 per texture. Three give 292, so the top is at -146, the rows are
  // centred at -10, 48 and 106, and the last one ends at 130, 16 short of the bottom edge.
  const float h = 118.0f + 58.0f * static_cast<float>(textures.size());
  sl::Object& panel = ui::panel(screen, "PatternPanel", {480, -40}, {250, h}, {0.08f, 0.10f, 0.18f, 0.86f});
  sl::Object& shop = ui::button(panel, "PaintShop", "garage.paintshop", {0, -h * 0.5f + 40.0f}, {220, 60}, ui::kSecondary);
  text(panel, "Caption", "garage.pattern", {0, -h * 0.5f + 92.0f}, 220, 22, ui::kTextDim);
  for (size_t k = 0; k < textures.size(); ++k) {
    const int index = static_cast<int>(k);
    // buildGarageScreens finds these buttons again by name, counting up from 0, so the numbering
    // must have no gaps.
    sl::Object& b = ui::button(panel, "PaintToCar" + std::to_string(k), textures[k].label,
                               {0, -h * 0.5f + 136.0f + 58.0f * static_cast<float>(k)}, {210, 48}, ui::kPanelLight);
    onClick(b, call(vs, &VehicleSelection::PaintToCar, index));
  }
  // Returned without a click handler, because the paint shop it opens is built later;
  // buildPaintShop adds the handler.
  return shop;
}

// Returns the dialog hidden and leaves the decision to show it to the caller. The name
// "FirstTimeBonus" is used again by buildGarage to put the dialog in the first-start queue.
sl::Object& buildFirstBonus(sl::Object& canvas, VehicleSelection& vs) {
  sl::Object& d = dialog(canvas, "FirstTimeBonus", "bonus.title", {560, 400});
  sl::Object& b = box(d);
  ui::image(b, "Cash", "ui/cash", {-110, -40}, {96, 96}, ui::kAccent);
  ui::label(b, "Amount", std::to_string(VehicleSelection::kFirstTimeBonus), {60, -40}, {240, 90}, 76, ui::kAccent);
  text(b, "Note", "bonus.text", {0, 40}, 520, 26);
  sl::Object& claim = ui::button(b, "Claim", "common.claim", {0, 130}, {300, 84}, ui::kSuccess);
  // Two handlers share the click: one closes the dialog, the other has VehicleSelection handle the
  // claim.
  onClick(claim, hide(d));
  onClick(claim, call(vs, &VehicleSelection::Claim));
  return d;
}

// Creates the dialogs VehicleSelection opens and closes, and stores each root in it. Opening one
// means activating that root, so the fields must be set before a button can ask for it.
void buildDialogs(sl::Object& canvas, VehicleSelection& vs, VehicleTutorial& tutorial) {
  {
    sl::Object& d = dialog(canvas, "WatchVideo", "freecash.title", {560, 360}, ui::kSuccess);
    sl::Object& b = box(d);
    ui::image(b, "Icon", "ui/play", {0, -40}, {90, 90}, ui::kAccent);
    text(b, "Note", "freecash.short", {0, 40}, 520, 26);
    sl::Object& watch = ui::button(b, "FreeCashAd", "freecash.watch", {0, 120}, {280, 76}, ui::kSuccess);
    onClick(watch, call(vs, &VehicleSelection::FreeCashAd));
    ui::localize(watch, "freecash.watch");
    ui::localize(*b.findChild("Title"), "freecash.title");
    ui::localize(*b.findChild("Note"), "freecash.text");
    onClick(ui::iconButton(b, "WatchVideoFunc", "ui/close", {245, -145}, 50, ui::kDanger),
            call(vs, &VehicleSelection::WatchVideoFunc));
    vs.WatchVideo = &d;
  }
  {
    sl::Object& d = dialog(canvas, "UnLockDialoge", "buy.title", {560, 320});
    sl::Object& b = box(d);
    sl::Object& note = text(b, "Note", "", {0, -10}, 520, 30, ui::kText);
    // localize must come first: it provides the LocalizedText fetched below. The two empty
    // arguments hold the places of the vehicle's name and price, which PurchaseText fills in.
    ui::localize(note, "buy.named", {"", ""});
    auto& named = d.add<PurchaseText>();
    named.garage = &vs;
    named.text = note.get<sl::LocalizedText>();
    onClick(ui::button(b, "UnlockYes", "garage.buy", {-130, 90}, {220, 76}, ui::kSuccess), call(vs, &VehicleSelection::UnlockYes));
    onClick(ui::button(b, "UnlockNO", "common.no", {130, 90}, {220, 76}, ui::kPanelLight), call(vs, &VehicleSelection::UnlockNO));
    vs.UnLockDialoge = &d;
  }
  {
    sl::Object& d = dialog(canvas, "InsufficientCashDialoge", "nocash.title", {560, 320}, ui::kDanger);
    sl::Object& b = box(d);
    sl::Object& price = text(b, "Price", "", {0, -40}, 520, 30, ui::kText);
    ui::localize(price, "nocash.named", {"", ""});
    auto& named = d.add<PurchaseText>();
    // The same component serves this dialog, so both show the same name and price for the vehicle
    // on display.
    named.garage = &vs;
    named.text = price.get<sl::LocalizedText>();
    text(b, "Note", "nocash.text", {0, 12}, 520, 24);
    sl::Object& ok = ui::button(b, "InsufficientCashOk", "common.ok", {0, 90}, {240, 76}, ui::kPrimary);
    onClick(ok, call(vs, &VehicleSelection::InsufficientCashOk));
    ui::localize(ok, "common.ok");
    vs.InsufficientCashDialoge = &d;
  }
  {
    sl::Object& d = dialog(canvas, "ExitDialoge", "exit.title", {520, 300}, ui::kDanger);
    sl::Object& b = box(d);
    text(b, "Note", "exit.text", {0, -5}, 480, 26);
    onClick(ui::button(b, "ExitYes", "common.yes", {-120, 80}, {200, 76}, ui::kDanger), call(vs, &VehicleSelection::ExitYes));
    onClick(ui::button(b, "ExitNo", "common.no", {120, 80}, {200, 76}, ui::kPanelLight), call(vs, &VehicleSelection::ExitNo));
    vs.ExitDialoge = &d;
  }
  {
    // Filled by the settings screen.
    sl::Object& d = dialog(canvas, "SettingDialoge", "settings.title", {760, 600}, ui::kSecondary);
    ui::localize(*box(d).findChild("Title"), "settings.title");
    onClick(ui::iconButton(box(d), "SettingFuncBack", "ui/close", {345, -265}, 50, ui::kDanger),
            call(vs, &VehicleSelection::SettingFuncBack));
    vs.SettingDialoge = &d;
  }
  {
    // The language buttons come from the settings screen.
    sl::Object& d = dialog(canvas, "LanguageSelection", "language.title", {700, 480}, ui::kSecondary);
    ui::localize(*box(d).findChild("Title"), "language.title");
    onClick(ui::button(box(d), "AfterLanguageselect", "common.done", {0, 170}, {260, 72}, ui::kSuccess),
            call(vs, &VehicleSelection::AfterLanguageselect));
    vs.LanguageSelection = &d;
  }
  {
    sl::Object& d = dialog(canvas, "PrivacyPolicy", "privacy.title", {640, 400}, ui::kSecondary);
    sl::Object& b = box(d);
    ui::text(b, "Note", "privacy.text", {0, -45}, {580, 80}, 26, ui::kTextDim);
    sl::Object& web = ui::button(b, "VisitWeb", "privacy.read", {0, 50}, {320, 60}, ui::kPanelLight);
    onClick(web, call(vs, &VehicleSelection::VisitWeb));
    ui::localize(web, "privacy.read");
    ui::localize(*b.findChild("Title"), "privacy.title");
    sl::Object& accept = ui::button(b, "AcceptFunc", "privacy.accept", {0, 135}, {280, 76}, ui::kSuccess);
    ui::localize(accept, "privacy.accept");
    onClick(accept, call(vs, &VehicleSelection::AcceptFunc));
    // Accepting concerns two components, the selection and the tutorial, so the button calls both;
    // each also gets its own pointer to the dialog below.
    onClick(accept, call(tutorial, &VehicleTutorial::PrivacyOk));
    d.setActive(true);  // shown until accepted
    vs.PrivacyPolicy = &d;
    tutorial.PrivacyPolicy = &d;
  }
}

// The paint shop over the showroom: its own arrows, the colour swatches
// with their locks, and the unlock button.
void buildPaintShop(sl::Object& canvas, sl::Object& shopButton, sl::Object& screen, VehicleSelection& vs,
                    const Stage& stage) {
  sl::Object& panel = sl::RectTransform::create(canvas, "ColorPanel", {0, 0}, sl::Canvas::kReferenceSize);
  ColorChanger& cc = panel.add<ColorChanger>();
  // The paint shop works on its own copy of the palette; the swatches below are made from it, so
  // their numbers match its indices.
  cc.Colors = paintSettings().Colors;
  // Filled from the same model list that buildStage used for the cars, so a vehicle index is valid
  // for both FactoryColors and Cars.
  for (const VehicleModel& m : vehicleModels()) cc.FactoryColors.push_back(m.colour);
  // The marks must already be on the selection's host object, since the pointer is used unchecked.
  // buildGarageScreens adds them before it calls this.
  ChoiceMarks& marks = *vs.object().get<ChoiceMarks>();
  marks.paint = &cc;
  for (sl::Object* car : stage.cars) cc.Cars.push_back(car->get<CarMaterial>());

  sl::Object& top = ui::panel(panel, "Top", {0, -318}, {1280, 84}, {0.06f, 0.08f, 0.14f, 0.88f});
  text(top, "Title", "garage.paintshop", {0, 0}, 500, 40, ui::kText);
  sl::Object& close = ui::iconButton(top, "ColorPanelOff", "ui/close", {590, 0}, 62, ui::kDanger);

  sl::Object& left = ui::iconButton(panel, "LeftBtn", "ui/arrow-left", {-250, 10}, 92, ui::kSecondary);
  onClick(left, call(cc, &ColorChanger::LeftBtnFun));
  sl::Object& right = ui::iconButton(panel, "RightBtn", "ui/arrow-right", {250, 10}, 92, ui::kSecondary);
  onClick(right, call(cc, &ColorChanger::RightBtnFun));
  cc.LeftBtn = &left;
  cc.RightBtn = &right;

  const float n = static_cast<float>(cc.Colors.size());
  // The panel is at least 300 wide and otherwise leaves 84 per swatch plus 40: three colours need
  // 292 and get 300, six get 544.
  sl::Object& palette = ui::panel(panel, "Palette", {0, 285}, {std::max(300.0f, 84.0f * n + 40.0f), 110},
                                  {0.08f, 0.10f, 0.18f, 0.9f});
  for (size_t j = 0; j < cc.Colors.size(); ++j) {
    // Swatches are spaced 84 apart around the centre. With six colours they run from -210 to 210,
    // and their 70 units of width end at 245, inside the half width of 272.
    sl::Object& b = ui::button(palette, "ColorButtons" + std::to_string(j), "",
                               {(static_cast<float>(j) - (n - 1.0f) * 0.5f) * 84.0f, 0}, {70, 70}, cc.Colors[j]);
    b.get<sl::Image>()->setPicture("ui/circle");
    // A dark disc as large as the swatch, so a locked colour still shows through, with the lock
    // icon on top.
    sl::Object& lock = ui::image(b, "Lock", "ui/circle", {0, 0}, {70, 70}, {0.0f, 0.0f, 0.0f, 0.55f});
    ui::image(lock, "Icon", "ui/lock", {0, 0}, {34, 34}, ui::kText);
    // The applied colour wears a tick, the one being tried a dot below.
    sl::Object& applied = ui::image(b, "Applied", "ui/circle", {24, -24}, {30, 30}, ui::kSuccess);
    ui::image(applied, "Icon", "ui/check", {0, 0}, {20, 20}, ui::kText);
    applied.setActive(false);
    sl::Object& trying = ui::image(b, "Trying", "ui/circle", {0, 46}, {12, 12}, ui::kText);
    trying.setActive(false);
    // Each swatch adds exactly one ring and one dot, which keeps both lists in step with the
    // colour index that ChoiceMarks compares.
    marks.rings.emplace_back(&applied);
    marks.dots.emplace_back(&trying);
    onClick(b, call(cc, &ColorChanger::ChangeCarColor, static_cast<int>(j)));
    cc.ColorButtons.push_back(&b);
  }
  sl::Object& buy = ui::button(panel, "BuyColorBtn", "paint.unlock", {0, 180}, {320, 70}, ui::kSuccess);
  text(buy, "Free", "common.free", {0, 48}, 200, 22, ui::kAccent);
  onClick(buy, call(cc, &ColorChanger::BuyColor));
  buy.setActive(false);
  cc.BuyColorBtn = &buy;

  // The shop opens on the vehicle the garage shows, and gives it back on
  // closing.
  sl::Ref<VehicleSelection> vsRef(&vs);
  // The open and close handlers below hold Refs to objects owned elsewhere and test them before
  // use.
  sl::Ref<ColorChanger> ccRef(&cc);
  sl::Ref<sl::Object> panelRef(&panel), screenRef(&screen);
  // Shows or hides one car by index and ignores an index out of range or an empty entry, so
  // callers need no check. These are the same car objects the garage displays, so what is hidden
  // here is gone there too.
  auto showCar = [](ColorChanger& c, int i, bool on) {
    if (i >= 0 && static_cast<size_t>(i) < c.Cars.size() && c.Cars[static_cast<size_t>(i)]) {
      c.Cars[static_cast<size_t>(i)]->object().setActive(on);
    }
  };
  // Opening takes over the vehicle on display: it tidies up the last visit, switches the cars and
  // arrows, and then swaps the screens.
  onClick(shopButton, [vsRef, ccRef, panelRef, screenRef, showCar] {
    if (!vsRef || !ccRef || !panelRef) return;
    ColorChanger& c = *ccRef;
    const int shown = vsRef->carindex;
    if (c.started()) {
      // A colour that was tried but is not owned is taken back first. This has to happen while
      // carindex still names the car it was tried on, before it is overwritten below.
      if (!c.owned(c.carindex, c.ColorIndex)) c.CancelApplyColor();
      showCar(c, c.carindex, false);
    }
    // Hides the cars one by one before showing the chosen one, so exactly one is left visible
    // whatever state the last visit left.
    for (int i = 0; i < static_cast<int>(c.Cars.size()); ++i) showCar(c, i, false);
    c.carindex = shown;
    showCar(c, shown, true);
    // An arrow shows only if there is a car on that side: with 5 cars, index 0 has just the right
    // arrow and index 4 just the left.
    if (c.LeftBtn) c.LeftBtn->setActive(shown > 0);
    if (c.RightBtn) c.RightBtn->setActive(shown < static_cast<int>(c.Cars.size()) - 1);
    // Runs only once the component has started; on the first opening the lock check is left out
    // here.
    if (c.started()) c.CheckUnlockedColor();
    if (screenRef) screenRef->setActive(false);
    panelRef->setActive(true);
  });
  onClick(close, call(cc, &ColorChanger::ColorPanelOff));
  // The garage's own carindex was not changed by browsing in the shop, so closing brings back the
  // car it had. If both indices are equal the car is hidden and then shown again, which leaves it
  // visible.
  onClick(close, [vsRef, ccRef, panelRef, screenRef, showCar] {
    if (!ccRef || !panelRef) return;
    showCar(*ccRef, ccRef->carindex, false);
    if (vsRef) showCar(*ccRef, vsRef->carindex, true);
    panelRef->setActive(false);
    if (screenRef) screenRef->setActive(true);
  });
  panel.setActive(false);
}

// The daily reward's claim panel and the offer to double it.
void buildDailyReward(sl::Object& front, MainMenu& menu) {
  sl::Engine& e = front.engine();
  const GarageSettings& settings = garageSettings();

  sl::Object& panel = ui::backdrop(front, "ClaimReward", {0.02f, 0.03f, 0.08f, 0.7f});
  sl::Object& b = ui::panel(panel, "Box", {0, 0}, {1120, 470}, ui::kPanel);
  ui::panel(b, "Band", {0, -195}, {1120, 80}, ui::kPrimary);
  ui::label(b, "Title", "daily.title", {0, -195}, {1000, 70}, 44, ui::kText);
  text(b, "Note", "daily.text", {0, -118}, 900, 26);

  sl::Object& host = e.create("DailyReward", &front);
  // The component sits on an object of its own and not on the panel, so the panel can be hidden
  // while the reward logic stays active, and the first-start code can hold it back separately.
  auto& reward = host.add<sl::DailyReward>();
  reward.amounts = settings.dailyAmounts;
  // The reward works with the same stored balance key as the rest of the game, so a claim adds to
  // the ordinary cash.
  reward.cashKey = std::string(keys::Earning);
  reward.claimedKey = std::string(keys::DailyReward);
  reward.panel = &panel;
  for (int i = 0; i < sl::DailyReward::kDays; ++i) {
    // The 3 centres a row of seven: day index 0 is at -450, 3 at 0 and 6 at 450.
    const float x = (static_cast<float>(i) - 3.0f) * 150.0f;
    // Lies behind the tile and is larger by 12 each way, so when active it shows as a frame 6 wide
    // around today's tile. It must be created before the tile to stay beneath it.
    sl::Object& today = ui::panel(b, "Today" + std::to_string(i), {x, 10}, {146, 186}, ui::kAccent);
    sl::Object& tile = ui::panel(b, "Day" + std::to_string(i), {x, 10}, {134, 174}, ui::kPanelLight);
    ui::localize(text(tile, "Caption", "", {0, -62}, 130, 24, ui::kText), "daily.day", {std::to_string(i + 1)});
    ui::image(tile, "Icon", "ui/cash", {0, -8}, {56, 56}, ui::kAccent);
    sl::Object& amount = text(tile, "Amount", "", {0, 50}, 130, 30, ui::kAccent);
    // Covers the whole tile with a shade and a tick for a day already claimed.
    sl::Object& done = ui::image(tile, "Done", "ui/circle", {0, 0}, {134, 174}, {0.0f, 0.0f, 0.0f, 0.55f});
    ui::image(done, "Check", "ui/check", {0, 0}, {70, 70}, ui::kSuccess);
    // The three lists are filled together, once per day, so one day index fits them all.
    reward.dayAmounts.push_back(amount.get<sl::Label>());
    reward.dayDone.push_back(&done);
    reward.dayToday.push_back(&today);
    done.setActive(false);
    today.setActive(false);
  }
  sl::Object& claim = ui::button(b, "claimButton", "common.claim", {0, 175}, {300, 80}, ui::kSuccess);
  reward.claimButton = claim.get<sl::Button>();
  panel.setActive(false);
  // The same panel is known to the reward component and to the menu, so either can show or hide
  // it.
  menu.ClaimReward = &panel;

  sl::Object& d = dialog(front, "DoubleDialoge", "double.title", {600, 380}, ui::kSuccess);
  sl::Object& db = box(d);
  sl::Object& amount = ui::label(db, "Amount", "", {0, -50}, {540, 80}, 64, ui::kAccent);
  text(db, "Note", "double.text", {0, 20}, 560, 26);
  sl::Object& accept = ui::button(db, "DoubleReward", "double.watch", {-140, 115}, {250, 76}, ui::kSuccess);
  sl::Object& dismiss = ui::button(db, "ClaimComplete", "common.nothanks", {140, 115}, {250, 76}, ui::kPanelLight);
  menu.DoubleDialoge = &d;

  // The claim flow: the offer follows every claim, and the garage reopens
  // once the offer is taken or turned down (not while it stays up).
  sl::Ref<MainMenu> m(&menu);
  sl::Ref<sl::Object> dRef(&d);
  sl::Ref<sl::Label> amountRef(amount.get<sl::Label>());
  // Runs after a claim with the amount paid, writes it as "+500" for 500 and opens the offer. The
  // engine is captured by reference and must outlive this handler.
  reward.onClaimed = [dRef, amountRef, &e](int value) {
    // GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
    // a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (amountRef) amountRef->setText("+" + std::to_string(value));
#pragma GCC diagnostic pop
    if (!dRef) return;
    dRef->setActive(true);
    // The punch goes to the first child, the box, so the dimmed background stays still.
    sl::Tweens::of(e).punchScale(*dRef->child(0), {1.3f, 1.3f, 0.0f}).realTime();
  };
  onClick(accept, [m, dRef] {
    if (!m) return;
    m->DoubleReward();
    // The offer may still be open after DoubleReward returns, and then the garage must not reopen
    // yet. ClaimComplete therefore follows only if the dialog has been closed by this point.
    if (dRef && !dRef->activeSelf()) m->ClaimComplete();
  });
  onClick(dismiss, hide(d));
  // Turning the offer down closes it and completes the claim in the same click.
  onClick(dismiss, call(menu, &MainMenu::ClaimComplete));
}

void buildFrontLayer(sl::Engine& e, MainMenu& menu) {
  // The title screen is one button as large as the canvas, attached to the menu's parent so that
  // it lies on the front canvas.
  sl::Object& tap = ui::button(*menu.object().parent(), "TapButton", "", {0, 0}, sl::Canvas::kReferenceSize,
                               {0.03f, 0.04f, 0.10f, 0.80f});
  tap.get<sl::Image>()->setPicture("");
  // Starts hidden and without reacting to taps; MainMenu gets the pointer below and must enable it
  // before a tap can count.
  tap.get<sl::Button>()->setInteractable(false);
  // The same word in faint black, 6 to the right and 6 down. It is made before the logo so that
  // the logo covers it.
  ui::label(tap, "Shadow", "STUNTLINE", {6, -84}, {1000, 160}, 132, {0.0f, 0.0f, 0.0f, 0.45f});
  ui::label(tap, "Logo", "STUNTLINE", {0, -90}, {1000, 160}, 132, ui::kAccent);
  ui::label(tap, "Tagline", "garage.title", {0, 0}, {1000, 40}, 30, ui::kText);
  sl::Object& hint = ui::label(tap, "Hint", "garage.tap", {0, 200}, {800, 60}, 40, ui::kText);
  auto& blink = hint.add<sl::Clip>();
  // Fades from full to a quarter in the first 0.8 seconds and back in the next 0.8, so the loop of
  // 1.6 seconds joins without a jump.
  blink.add("Blink").alpha("", 1.0f, 0.25f, 0.0f, 0.8f, sl::Ease::SineInOut).alpha("", 0.25f, 1.0f, 0.8f, 0.8f,
                                                                                      sl::Ease::SineInOut)
      .loop()
      .realTime();
  blink.setPlayOnShow(true);
  onClick(tap, call(menu, &MainMenu::TapToContinue));
  tap.setActive(false);
  menu.TapButton = &tap;
  (void)e;
}

}  // namespace

// Builds the stage first, because the selection needs its cars and sounds, then the main screen,
// the dialogs, the paint shop and the front layer. The returned parts are the pointers buildGarage
// needs to finish the scene.
GarageParts buildGarageScreens(sl::Engine& e) {
  GarageParts parts;
  const std::vector<VehicleModel>& models = vehicleModels();
  // An empty catalogue is logged and the build goes on with empty lists.
  if (models.empty()) sl::log::error("Garage: no vehicles to show");
  const Stage stage = buildStage(e, models);
  const GarageSettings& settings = garageSettings();
  sl::PrefStore& store = sl::prefs();

  sl::Object& canvas = ui::canvas(e, "Canvas");
  sl::Object& host = e.create("VehicleSelection", &canvas);
  VehicleSelection& vs = host.add<VehicleSelection>();
  VehicleTutorial& tutorial = host.add<VehicleTutorial>();
  vs.privacyPolicyUrl = settings.privacyPolicy;
  vs.developerPageUrl = settings.developerPageUrl();
  for (sl::Object* car : stage.cars) vs.Cars.push_back(car);
  // These lists are read with the vehicle's index, so each model must add one value to each of
  // them, even where a stat is zero.
  for (const VehicleModel& s : models) {
    vs.Price.push_back(s.price);
    vs.SpeedValue.push_back(s.stats.speed);
    vs.AccelerationValue.push_back(s.stats.acceleration);
    vs.HandleValue.push_back(s.stats.handling);
    vs.GripValue.push_back(s.stats.grip);
  }
  vs.ClickSound = stage.click;
  vs.GameMusic = stage.music;
  vs.Particles = stage.particles;

  // The main screen; the front layer decides when it shows.
  sl::Object& screen = sl::RectTransform::create(canvas, "TapScreen", {0, 0}, sl::Canvas::kReferenceSize);
  buildHeader(screen, vs);
  buildStats(screen, vs, models);
  buildCarControls(screen, vs, static_cast<int>(models.size()));
  sl::Object& shopButton = buildPatterns(screen, vs);
  buildButtonBar(screen, vs);
  // With one vehicle or none there is nothing to the right; the left arrow is already hidden by
  // its builder.
  if (models.size() <= 1 && vs.RightBtn) vs.RightBtn->setActive(false);
  // The entrances of the header and the button bar start whenever the
  // screen shows.
  sl::Ref<AnimOff> anim(&screen.add<AnimOff>());
  auto& in = screen.add<sl::Clip>();
  // An event at time 0 of a clip that plays on show, so Animstart runs anew each time the player
  // comes back to this screen.
  in.add("Show").event(0.0f, [anim] {
    if (anim) anim->Animstart();
  });
  in.setPlayOnShow(true);

  // Our rule for the garage's own bonus: not claimed yet.
  buildFirstBonus(canvas, vs).setActive(store.getInt(keys::FirstAttempt) == 0);
  // Must be added before buildPaintShop runs, which fetches this component and connects its paint
  // half.
  auto& marks = host.add<ChoiceMarks>();
  marks.garage = &vs;
  sl::Object* patterns = screen.find("PatternPanel");
  // Counts up until a name is missing, so the number of patterns need not be passed along. No
  // panel at all simply gives an empty list.
  for (size_t k = 0; patterns && patterns->findChild("PaintToCar" + std::to_string(k)); ++k) {
    marks.patterns.emplace_back(patterns->findChild("PaintToCar" + std::to_string(k))->get<sl::Image>());
  }
  buildDialogs(canvas, vs, tutorial);
  const auto* names = screen.find("StatsPanel")->get<VehicleNameText>();
  for (const char* d : {"UnLockDialoge", "InsufficientCashDialoge"}) {
    if (auto* named = canvas.findChild(d)->get<PurchaseText>()) {
      // The list is complete since buildStats, and the dialogs exist since buildDialogs, so this
      // copy has to come after both. show() then fills the text before the dialog is first opened.
      named->names = names->names;
      named->show();
    }
  }
  // Needs the stage's cars, the button returned by buildPatterns and the marks, all of which exist
  // by now.
  buildPaintShop(canvas, shopButton, screen, vs, stage);
  buildRateUsDialog(canvas, settings.storeAppPage);
  vs.Loading = &buildLoadingScreen(canvas, "Loading", true);

  sl::Object& front = ui::canvas(e, "FrontCanvas", 10);
  sl::Object& menuHost = e.create("MainMenu", &front);
  MainMenu& menu = menuHost.add<MainMenu>();
  menu.TapScreen = &screen;
  buildFrontLayer(e, menu);
  buildDailyReward(front, menu);
  // The first-time bonus comes before the first daily reward, so that
  // setting the balance to the bonus never swallows a reward just paid; any
  // other first-start dialog comes first too (the daily reward is started
  // when they are done).
  const bool firstStart = store.getInt(keys::FirstAttempt) == 0 || store.getInt(keys::Login, 0) == 0 ||
                          store.getInt(keys::PolicyTut) != 1 || store.getInt(keys::IsLanguageSelected, 0) != 1;
  parts.dailyReward = front.findChild("DailyReward");
  // If one of the four first-start steps is still open, the reward object stays inactive and the
  // dialog queue receives it in buildGarage. Otherwise it is left active.
  if (firstStart) parts.dailyReward->setActive(false);
  parts.frontLayer = front.get<sl::Canvas>();
  // After a start from the splash the main screen waits for the tap.
  screen.setActive(store.getInt(keys::FromSplash) != 1);

  parts.canvas = &canvas;
  parts.TapScreen = &screen;
  parts.SettingDialoge = vs.SettingDialoge.get();
  parts.LanguageSelection = vs.LanguageSelection.get();
  parts.vehicleSelection = &vs;
  parts.mainMenu = &menu;
  return parts;
}

// Finishes what buildGarageScreens began: fills the empty dialogs, adds the player's badge and
// connects the first-start queue.
void buildGarage(sl::Engine& engine) {
  GarageParts parts = buildGarageScreens(engine);
  // Screens others build into the garage go here.
  buildSettingsDialoge(*parts.SettingDialoge, parts.vehicleSelection->ClickSound.get(), parts.vehicleSelection->GameMusic.get());
  // The panel gets a callback to the same method as the dialog's Done button, so both ways of
  // finishing end alike.
  buildLanguagePanel(*parts.LanguageSelection, [vs = sl::Ref<VehicleSelection>(parts.vehicleSelection)] { if (vs) vs->AfterLanguageselect(); });
  // The player's badge sits in the header, right of the back button: drawn
  // with the main screen (under every dialog) and hidden with it.
  sl::Object& login = buildProfileDialog(*parts.canvas, {-400.0f, -318.0f});
  // An object separate from the main screen, because ShownWith must go on polling while that
  // screen is hidden.
  sl::Object& queueHost = engine.create("FirstStartDialogs", parts.canvas);
  if (sl::Object* badge = parts.canvas->findChild("Profile")) {
    // Directly after the main screen among its siblings: above that screen, but below the dialogs
    // that come later.
    badge->setSiblingIndex(parts.TapScreen->siblingIndex() + 1);
    auto& with = queueHost.add<ShownWith>();
    with.source = parts.TapScreen;
    with.target = badge;
  }

  // The first-start dialogs, one at a time; the daily reward after them.
  auto& queue = queueHost.add<FirstStartDialogs>();
  VehicleSelection& vs = *parts.vehicleSelection;
  // The order of the list is the order of the dialogs: profile, privacy, first bonus, language.
  // The bonus and the profile badge are found by name, so those names must match their builders.
  queue.dialogs = {&login, vs.PrivacyPolicy, parts.canvas->findChild("FirstTimeBonus"), vs.LanguageSelection};
  queue.languagePanel = vs.LanguageSelection;
  queue.celebration = vs.Particles;
  queue.frontLayer = parts.frontLayer;
  // May be the inactive object from buildGarageScreens; the queue needs the pointer to start the
  // reward once its dialogs are done.
  queue.dailyReward = parts.dailyReward;
  // The maker's other apps: a small panel under the stats, and the
  // fullscreen window and video the ad policy opens.
  buildSmallPromoPanel(*parts.TapScreen, {-470.0f, 205.0f});
  buildVideoPromo(engine);
  buildFullscreenPromo(engine);
}

}  // namespace game
