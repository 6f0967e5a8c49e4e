/*
 * Puts together the title scene: a sky with the player's car turning on a table, the game's name,
 * a one-time bonus box and the pieces shown after it. Each build function returns the root of what
 * it made, and buildSplash stores the ones that change later in the Splash component. Confetti and
 * congratulations bar start inactive, while the bonus box starts according to a saved flag. Saved
 * preferences also decide which car is on show and how it is painted.
 */
#include "game/scenes/splash_scene.h"
#include "engine/ui/rect_transform.h"

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/store/store_system.h"
#include "engine/time/clock.h"
#include "game/garage/display_car.h"
#include "game/garage/stored_paint.h"
#include "game/prefabs/vehicle_models.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/progress/pref_keys.h"
#include "game/shell/loading_manager.h"
#include "game/shell/splash.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

// Turns its object slowly about its own vertical.
class Spin : public sl::Component {
 public:
  // At 24 degrees a second, a full turn takes 15 seconds.
  float degreesPerSecond = 24.0f;
  void update() override {
    // Unscaled time keeps the object turning at the same rate when the game's time scale is
    // changed or set to zero.
    angle_ += degreesPerSecond * engine().clock().unscaledDeltaTime();
    // Replaces the whole local rotation, so a tilt set on this object would be lost. Put one on a
    // parent or child instead.
    object().setLocalEuler({0.0f, angle_, 0.0f});
  }

 private:
  // The starting angle takes effect with the first update. Until then the object keeps the
  // rotation it was created with.
  float angle_ = 200.0f;
};

// The player's car on a lit turntable under the title.
void buildShowcase(sl::Object& world) {
  sl::Engine& e = world.engine();
  sl::Object& sun = e.create("Sun", &world);
  sun.setEuler({45.0f, -30.0f, 0.0f});
  sun.add<sl::Light>().setIntensity(1.2f);
  auto tableMat = sl::Material::make({0.20f, 0.22f, 0.28f, 1.0f});
  tableMat->setGloss(0.7f);
  sl::Object& table = e.create("Turntable", &world);
  table.setLocalPosition({0.0f, -0.6f, 0.0f});
  table.add<sl::MeshRenderer>(sl::meshes::cylinder(3.6f, 0.14f, 64), tableMat);
  auto ringMat = sl::Material::make({1.0f, 0.55f, 0.10f, 1.0f});
  ringMat->setEmissive({1.2f, 0.55f, 0.1f});
  sl::Object& ring = e.create("Ring", &world);
  // The ring spans -0.68 to -0.62, below the table's top at -0.53. Its radius of 3.8 against 3.6
  // leaves a glowing rim 0.2 wide showing round the table.
  ring.setLocalPosition({0.0f, -0.65f, 0.0f});
  ring.add<sl::MeshRenderer>(sl::meshes::cylinder(3.8f, 0.06f, 64), ringMat).setCastShadows(false);

  const auto& models = vehicleModels();
  // Without this, the fallback index 0 below would read from an empty table. The turntable is
  // already built and stays, just without a car.
  if (models.empty()) return;
  int index = sl::prefs().getInt(keys::Vehicle);
  // The saved car is shown only if it is in the table and its own preference is 1. A saved 3 whose
  // preference is 0 gives car 0, which is used without that second test. The range is checked
  // first, so the key is made from a valid index.
  if (index < 0 || static_cast<size_t>(index) >= models.size() || sl::prefs().getInt(keys::Car(index)) != 1) index = 0;
  sl::Object& turn = e.create("Turn", &world);
  // This is the height of the table's top: its centre at -0.6 plus half its thickness of 0.14.
  // Move or resize the table and this has to follow.
  turn.setLocalPosition({0.0f, -0.53f, 0.0f});
  // The spin sits on a parent made for it, so the car turns with it while the table and ring stay
  // still.
  turn.add<Spin>();
  sl::Object& car = buildDisplayCar(turn, "Car", models[static_cast<size_t>(index)], index);
  // Takes the corrected index, so the paint matches the car actually shown and not the saved
  // choice.
  applyStoredPaint(car, index);
}

// The sky behind the title, and the confetti in front of it.
sl::Object& buildSky(sl::Engine& e) {
  sl::Object& world = e.create("SplashWorld");
  auto& env = world.add<sl::Environment>();
  env.sky.zenith = {0.10f, 0.16f, 0.42f};
  env.sky.horizon = {0.98f, 0.56f, 0.26f};
  env.sky.sunDisc = false;
  env.fog.enabled = false;
  sl::Object& cam = e.create("SplashCamera", &world);
  cam.setTag("MainCamera");
  cam.setPosition({0.0f, 1.0f, -10.0f});
  // The view rises 1 unit over 10, about 6 degrees, which leaves the car below the middle of the
  // picture and room for the title above.
  cam.lookAt({0.0f, 2.0f, 0.0f});
  cam.add<sl::Camera>();
  buildShowcase(world);
  sl::Object& particles = e.create("Particles", &world);
  particles.setPosition({0.0f, 7.0f, 0.0f});
  auto& confetti = particles.add<sl::ParticleSystem>(sl::ParticlePreset::Confetti);
  confetti.settings().looping = true;
  confetti.settings().emissionRate = 60.0f;
  confetti.settings().boxExtent = {7.0f, 0.5f, 1.0f};
  // Returned inactive, for buildSplash to pass on to the Splash component.
  particles.setActive(false);
  return particles;
}

sl::Object& buildTitle(sl::Object& canvas) {
  sl::Object& title = sl::RectTransform::create(canvas, "Title", {0, -150}, {1000, 260});
  // The same word in half-clear black, 6 units right and down. It is made before the name, which
  // has to lie over it.
  ui::label(title, "Shadow", "STUNTLINE", {6, 6}, {1000, 160}, 132, {0.0f, 0.0f, 0.0f, 0.45f});
  ui::label(title, "Name", "STUNTLINE", {0, 0}, {1000, 160}, 132, ui::kAccent);
  ui::label(title, "Tagline", "splash.tagline", {0, 95}, {1000, 40}, 28, ui::kText);
  return title;
}

// The first-time bonus: a dimmed screen with one box and its claim button.
sl::Object& buildBonus(sl::Object& canvas, Splash& splash) {
  // Everything else in the offer is a descendant of this backdrop, so switching the returned
  // object on or off covers the dimming, the box and the button together.
  sl::Object& panel = ui::backdrop(canvas, "ClaimReward", {0.02f, 0.03f, 0.08f, 0.55f});
  sl::Object& box = ui::panel(panel, "Box", {0, 60}, {560, 400}, ui::kPanel);
  ui::panel(box, "Band", {0, -160}, {560, 80}, ui::kPrimary);
  ui::label(box, "Title", "bonus.title", {0, -160}, {540, 70}, 44, ui::kText);
  ui::image(box, "Cash", "ui/cash", {-110, -40}, {96, 96}, ui::kAccent);
  // Reads the same constant as the congratulations bar, so the sum offered and the sum announced
  // cannot drift apart.
  ui::label(box, "Amount", std::to_string(Splash::kFirstTimeBonus), {60, -40}, {240, 90}, 76, ui::kAccent);
  ui::label(box, "Note", "bonus.text", {0, 40}, {520, 40}, 26, ui::kTextDim);
  sl::Object& claim = ui::button(box, "Claim", "common.claim", {0, 130}, {300, 84}, ui::kSuccess);
  // The handler holds a reference and tests it when clicked, so it does not rely on the component
  // still being there.
  sl::Ref<Splash> s(&splash);
  claim.get<sl::Button>()->addOnClick([s] {
    if (s) s->Claim();
  });
  return panel;
}

sl::Object& buildCongoBar(sl::Object& canvas) {
  sl::Object& bar = ui::panel(canvas, "CongoBar", {0, 90}, {900, 110}, ui::kSuccess);
  ui::label(bar, "Text", "splash.congrats", {0, -18}, {880, 60}, 50, ui::kText);
  ui::localize(ui::label(bar, "Amount", "", {0, 30}, {880, 40}, 30, ui::kText), "splash.bonuscash",
               {std::to_string(Splash::kFirstTimeBonus)});
  bar.setActive(false);
  return bar;
}

}  // namespace

void buildSplash(sl::Engine& engine) {
  sl::Object& particles = buildSky(engine);
  sl::Object& canvas = ui::canvas(engine, "Canvas");
  buildTitle(canvas);

  sl::Object& host = engine.create("Splash", &canvas);
  // Added before the bonus box is built, because the claim button needs the component to call.
  Splash& splash = host.add<Splash>();
  splash.Particles = &particles;

  // Our rule for the offer: the bonus has not been claimed yet.
  sl::Object& bonus = buildBonus(canvas, splash);
  // Any value other than 0 hides the box. It is still built and stored in ClaimReward, so that
  // field is set in both cases.
  bonus.setActive(sl::prefs().getInt(keys::FirstAttempt) == 0);
  splash.ClaimReward = &bonus;
  splash.CongoBar = &buildCongoBar(canvas);
  splash.Loading = &buildLoadingScreen(canvas, "Loading", false);
}

}  // namespace game
