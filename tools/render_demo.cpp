// A showcase scene for the renderer: a short course with ramps, kerbs,
// coins, crates, a car with nitro, and the driving HUD (or a pause menu).
// Draws in a window, or offscreen when there is no display, and can save a
// screenshot:
//   render_demo [--frames N] [--screenshot PATH] [--quality 0|1|2] [--menu]
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/quality.h"
#include "engine/render/window.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "game/shell/ui_kit.h"

namespace {

using sl::Material;
using sl::MeshRenderer;
namespace meshes = sl::meshes;

// Builds one visible object from a mesh and a material. Position and rotation are local, so with a
// parent they are offsets from it, and without one they are world values. The reference returned
// lets callers hang more on the object, as the coins do with Spin and the wheels with their rims.
sl::Object& solid(sl::Engine& e, const std::string& name, sl::MeshPtr mesh, sl::MaterialPtr mat, glm::vec3 pos,
                  glm::vec3 euler = glm::vec3(0.0f), sl::Object* parent = nullptr) {
  sl::Object& o = e.create(name, parent);
  o.setLocalPosition(pos);
  o.setLocalEuler(euler);
  o.add<MeshRenderer>(std::move(mesh), std::move(mat));
  return o;
}

// Spins a pickup about its up axis.
class Spin : public sl::Component {
 public:
  float speed = 120.0f;
  void update() override {
    // Multiplying on the right turns the object about its own up axis, on top of whatever rotation
    // it already has, so a coin placed at an angle keeps its head start. Scaling by the frame's
    // delta ties the speed to time: at 120 degrees a second, a step of 1/60 s adds 2 degrees.
    object().setLocalRotation(object().localRotation() *
                              glm::angleAxis(glm::radians(speed * clock().deltaTime()), glm::vec3(0, 1, 0)));
  }
};

// Hangs each part under one root, so moving the root moves the whole car. Part positions are in
// the car's own space: y 0 is where the tyres touch down, and +z is the nose, with head lamps at
// 2.11 and brake lamps at -2.11.
sl::Object& buildCar(sl::Engine& e, glm::vec3 pos) {
  sl::Object& car = e.create("Car");
  car.setLocalPosition(pos);
  auto paint = Material::make({0.86f, 0.12f, 0.1f, 1.0f});
  paint->setGloss(0.85f);
  auto trim = Material::make({0.12f, 0.12f, 0.14f, 1.0f});
  trim->setGloss(0.3f);
  auto glass = Material::make({0.25f, 0.35f, 0.45f, 0.75f});
  glass->setGloss(1.0f);
  glass->setTransparent(true);
  auto tyre = Material::make({0.08f, 0.08f, 0.09f, 1.0f});
  auto rim = Material::make({0.8f, 0.8f, 0.82f, 1.0f});
  rim->setGloss(0.7f);
  auto brakeOn = Material::make({0.5f, 0.05f, 0.05f, 1.0f});
  brakeOn->setEmissive({1.0f, 0.1f, 0.08f});
  auto head = Material::make({1.0f, 1.0f, 0.9f, 1.0f});
  head->setEmissive({0.9f, 0.9f, 0.7f});

  solid(e, "Body", meshes::box({1.9f, 0.55f, 4.2f}), paint, {0, 0.65f, 0}, {}, &car);
  solid(e, "Hood", meshes::wedge({1.8f, 0.18f, 1.3f}), paint, {0, 0.92f, 1.3f}, {0, 180, 0}, &car);
  solid(e, "Cabin", meshes::box({1.6f, 0.5f, 1.9f}), glass, {0, 1.17f, -0.35f}, {}, &car);
  solid(e, "Roof", meshes::box({1.62f, 0.08f, 1.5f}), paint, {0, 1.44f, -0.45f}, {}, &car);
  solid(e, "Spoiler", meshes::box({1.8f, 0.08f, 0.35f}), trim, {0, 1.2f, -2.0f}, {}, &car);
  solid(e, "Bumper", meshes::box({1.95f, 0.2f, 0.25f}), trim, {0, 0.42f, 2.1f}, {}, &car);
  // The body is 4.2 long, so its tail is at -2.1. Centring the lamp at -2.11 lets half its depth
  // stick out; further in, it would be buried in the paint. The head lamps use the same offset at
  // the front.
  solid(e, "Brakes", meshes::box({1.6f, 0.12f, 0.06f}), brakeOn, {0, 0.78f, -2.11f}, {}, &car);
  solid(e, "LightL", meshes::box({0.4f, 0.12f, 0.06f}), head, {-0.65f, 0.78f, 2.11f}, {}, &car);
  solid(e, "LightR", meshes::box({0.4f, 0.12f, 0.06f}), head, {0.65f, 0.78f, 2.11f}, {}, &car);
  const float wx = 0.98f, wz = 1.35f;
  int i = 0;
  // Numbers the wheels by side first, then rear to front: Wheel0 is at (-0.98, -1.35), Wheel1 at
  // (-0.98, 1.35), Wheel2 and Wheel3 the same on the +x side.
  for (float x : {-wx, wx}) {
    for (float z : {-wz, wz}) {
      // A cylinder stands upright by default, so 90 degrees about z lays its axis along x, like an
      // axle. The centre height equals the 0.42 radius, which rests the tyre on the car's y 0.
      sl::Object& w = solid(e, "Wheel" + std::to_string(i++), meshes::cylinder(0.42f, 0.32f, 24), tyre, {x, 0.42f, z},
                            {0, 0, 90}, &car);
      // As a child of the wheel, the rim inherits the tilt and needs no rotation of its own. It is
      // 0.34 long against the tyre's 0.32, so it shows 0.01 proud on each side instead of sharing
      // a face with the tyre.
      solid(e, "Rim", meshes::cylinder(0.25f, 0.34f, 16), rim, {0, 0, 0}, {}, &w);
    }
  }
  sl::Object& flame = e.create("AfterBurner", &car);
  flame.setLocalPosition({0, 0.5f, -2.2f});
  flame.add<sl::ParticleSystem>(sl::ParticlePreset::NitroFlame);
  return car;
}

// Two heights run through the layout: the ground at y 0 and the road's top at 0.2. Things on the
// road are placed from 0.2 and things beside it from 0, so a change to the road's thickness means
// moving everything that stands on it.
void buildCourse(sl::Engine& e) {
  sl::Object& env = e.create("Environment");
  env.add<sl::Environment>();
  sl::Object& sun = e.create("Sun");
  sun.setLocalEuler({50, -35, 0});
  sun.add<sl::Light>();

  auto grass = Material::make({1, 1, 1, 1}, "grass");
  grass->setTextureScale({60, 60});
  solid(e, "Ground", meshes::plane({600, 600}), grass, {0, 0, 0});

  auto road = Material::make({1, 1, 1, 1}, "road");
  road->setTextureScale({1, 12});
  auto kerb = Material::make({1, 1, 1, 1}, "stripes");
  kerb->setTextureScale({40, 1});
  auto checker = Material::make({0.95f, 0.75f, 0.25f, 1}, "checker");
  checker->setTextureScale({2, 2});
  auto finish = Material::make({1, 1, 1, 1}, "finish");
  finish->setTextureScale({6, 1});
  // Centred at z 100 and 240 long, the road runs from z -20 to 220, and its 12 width reaches x 6
  // on either side.
  solid(e, "Road", meshes::box({12, 0.2f, 240}), road, {0, 0.1f, 100});
  for (float x : {-6.4f, 6.4f}) {
    // With a width of 0.8 centred at 6.4, each kerb covers 6.0 to 6.8 and meets the road's edge
    // exactly. Its top is at 0.3, a 0.1 step above the road.
    sl::Object& k = solid(e, "Kerb", meshes::box({0.8f, 0.3f, 240}), kerb, {x, 0.15f, 100});
    (void)k;
  }
  kerb->setTextureScale({1, 60});
  solid(e, "Ramp", meshes::wedge({8, 2.4f, 10}), checker, {0, 0.2f, 40});
  solid(e, "Ramp2", meshes::wedge({8, 3.5f, 12}), checker, {0, 0.2f, 110});
  // A slab 0.02 thick centred at 0.21 fills 0.20 to 0.22, so the line lies on the road and its top
  // stays clear of the road's surface.
  solid(e, "FinishLine", meshes::box({12, 0.02f, 2}), finish, {0, 0.21f, 200});

  // Start gantry.
  auto gantry = Material::make({0.2f, 0.24f, 0.32f, 1});
  gantry->setGloss(0.4f);
  // Pillars 7 tall centred at 3.5 stand on the ground, and at x 7.5 they are outside the kerbs,
  // which end at 6.8. The banner is 15.5 wide so that it spans both.
  for (float x : {-7.5f, 7.5f}) solid(e, "Pillar", meshes::cylinder(0.35f, 7, 16), gantry, {x, 3.5f, 22});
  auto banner = Material::make({0.98f, 0.62f, 0.1f, 1});
  banner->setEmissive({0.25f, 0.12f, 0.0f});
  solid(e, "Banner", meshes::box({15.5f, 1.4f, 0.4f}), banner, {0, 6.6f, 22});

  // Coins along the line.
  auto gold = Material::make({1.0f, 0.78f, 0.18f, 1});
  gold->setGloss(0.9f);
  gold->setEmissive({0.25f, 0.16f, 0.0f});
  auto coinMesh = meshes::coin(0.6f, 0.14f);
  for (int i = 0; i < 8; ++i) {
    // The coins weave along a sine, 4 units apart: coin 0 is at x 0, z 14 and coin 3 at about x
    // 2.9, z 26. Each starts 25 degrees further round than the one before, so they don't spin in
    // step.
    sl::Object& c = solid(e, "Coin" + std::to_string(i), coinMesh, gold,
                          {std::sin(static_cast<float>(i) * 0.6f) * 3.0f, 1.3f, 14.0f + static_cast<float>(i) * 4.0f},
                          {0, static_cast<float>(i) * 25.0f, 0});
    c.add<Spin>();
  }
  // Crates to smash and barrels at the side.
  auto wood = Material::make({1, 1, 1, 1}, "wood");
  auto crateMesh = meshes::box({1.4f, 1.4f, 1.4f});
  for (int i = 0; i < 6; ++i) {
    // The remainder picks the column and the whole-number division the row, so the division must
    // happen before the cast to float. Crate 4 is column 1, row 1: x -0.5, y 2.3. The bottom row's
    // 0.9 is the road's 0.2 plus half a crate, and rows rise by one crate height.
    const float x = -2.0f + static_cast<float>(i % 3) * 1.5f, y = 0.9f + static_cast<float>(i / 3) * 1.4f;
    solid(e, "Crate", crateMesh, wood, {x, y, 70}, {0, static_cast<float>(i) * 7.0f, 0});
  }
  auto barrel = Material::make({0.2f, 0.45f, 0.9f, 1});
  barrel->setGloss(0.5f);
  for (int i = 0; i < 10; ++i) {
    // Even barrels go to x -8.5 and odd ones to 8.5, outside the kerbs, from z 30 to 138. Half
    // their 1.2 height puts them on the ground.
    solid(e, "Barrel", meshes::cylinder(0.5f, 1.2f, 20), barrel,
          {(i % 2 ? 1.0f : -1.0f) * 8.5f, 0.6f, 30.0f + static_cast<float>(i) * 12.0f});
  }
  // Boost pad arrows and a nitro pickup.
  auto boost = Material::make({0.2f, 0.9f, 1.0f, 0.9f});
  boost->setEmissive({0.1f, 0.6f, 0.8f});
  boost->setUnlit(true);
  for (int i = 0; i < 3; ++i) solid(e, "Boost", meshes::arrow(2.4f, 2.6f, 0.05f), boost, {3.0f, 0.22f, 52.0f + static_cast<float>(i) * 2.6f});
  auto nitro = Material::make({0.2f, 0.6f, 1.0f, 1});
  nitro->setEmissive({0.05f, 0.25f, 0.6f});
  nitro->setGloss(0.8f);
  sl::Object& pickup = solid(e, "NOS", meshes::sphere(0.7f), nitro, {-3.0f, 1.4f, 60});
  pickup.add<Spin>();
  // Trees far off for depth and fog.
  auto trunk = Material::make({0.45f, 0.3f, 0.18f, 1});
  auto leaves = Material::make({0.22f, 0.5f, 0.2f, 1});
  // Remainders scatter the trees without a random generator, so the layout is the same on every
  // run. Trees alternate sides, 16 to 38 units out, with z between -20 and 239. Tree 1 gets 37 %
  // 23 = 14, so x 30, and z 33.
  for (int i = 0; i < 40; ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    const float x = side * (16.0f + static_cast<float>((i * 37) % 23));
    const float z = static_cast<float>((i * 53) % 260) - 20.0f;
    solid(e, "Trunk", meshes::cylinder(0.3f, 2.5f, 10), trunk, {x, 1.25f, z});
    solid(e, "Leaves", meshes::sphere(1.8f, 14, 10), leaves, {x, 3.6f, z});
  }
  sl::Object& burst = e.create("CoinParticle");
  burst.setLocalPosition({1.5f, 1.4f, 18});
  auto& ps = burst.add<sl::ParticleSystem>(sl::ParticlePreset::CoinBurst);
  // Looping with a steady rate keeps the burst going, so it doesn't depend on when the last frame
  // falls.
  ps.settings().looping = true;
  ps.settings().emissionRate = 20.0f;
}

// Positions are offsets from the middle of the canvas with y growing downwards, so -318 is near
// the top and 270 near the bottom. The texts are fixed samples and nothing in the scene updates
// them.
void buildHud(sl::Engine& e) {
  namespace ui = game::ui;
  sl::Object& canvas = ui::canvas(e, "HUD");
  // Top: the level clock, coins and pause.
  sl::Object& clock = ui::panel(canvas, "ClockPanel", {0, -318}, {220, 64}, ui::kPanel);
  ui::label(clock, "timeText", "01:24", {0, 0}, {220, 64}, 36, ui::kText);
  sl::Object& coins = ui::panel(canvas, "CoinPanel", {-520, -318}, {200, 60}, ui::kPanel);
  ui::image(coins, "CoinSprite", "ui/coin", {-64, 0}, {46, 46}, ui::kAccent);
  ui::label(coins, "coinsText", "3/8", {24, 0}, {120, 60}, 30, ui::kText);
  sl::Object& pause = ui::button(canvas, "pauseFunction", "", {580, -318}, {70, 70}, ui::kPanel);
  ui::image(pause, "Icon", "ui/pause", {0, 0}, {40, 40}, ui::kText);
  // The nitro gauge: a radial fill round the button.
  sl::Object& nos = ui::button(canvas, "NosBtn", "", {520, 120}, {120, 120}, ui::kPanel);
  nos.get<sl::Image>()->setPicture("ui/circle");
  // The gauge is built in layers that rely on later children being drawn over earlier ones. The
  // 112 disc is filled to 0.7, about 252 degrees from the top, then the 92 dot covers its middle
  // and leaves a band 10 wide, and the icon goes on last.
  auto& ring = ui::image(nos, "Gauge", "ui/circle", {0, 0}, {112, 112}, ui::kSecondary);
  ring.get<sl::Image>()->setFillMethod(sl::FillMethod::Radial360);
  ring.get<sl::Image>()->setFillOrigin(sl::FillOrigin::Top);
  ring.get<sl::Image>()->setFillAmount(0.7f);
  ui::dot(nos, "Inner", {0, 0}, 92, ui::kPanel);
  ui::image(nos, "Icon", "ui/nitro", {0, 0}, {56, 56}, ui::kAccent);
  // Driving controls.
  sl::Object& gas = ui::button(canvas, "Gas", "", {560, 270}, {110, 150}, glm::vec4(0.25f, 0.78f, 0.35f, 0.85f));
  ui::image(gas, "Icon", "ui/pedal-gas", {0, 0}, {60, 110}, ui::kText);
  sl::Object& brake = ui::button(canvas, "Brake", "", {420, 290}, {130, 110}, glm::vec4(0.9f, 0.25f, 0.25f, 0.85f));
  ui::image(brake, "Icon", "ui/pedal-brake", {0, 0}, {96, 70}, ui::kText);
  brake.get<sl::Button>()->press();
  sl::Object& left = ui::button(canvas, "SteerLeft", "", {-540, 270}, {130, 130}, glm::vec4(0.12f, 0.16f, 0.26f, 0.7f));
  ui::image(left, "Icon", "ui/steer-left", {0, 0}, {70, 70}, ui::kText);
  sl::Object& right = ui::button(canvas, "SteerRight", "", {-390, 270}, {130, 130}, glm::vec4(0.12f, 0.16f, 0.26f, 0.7f));
  ui::image(right, "Icon", "ui/steer-right", {0, 0}, {70, 70}, ui::kText);
  ui::label(canvas, "Speed", "126 km/h", {0, 300}, {300, 60}, 34, ui::kText);
}

// Needs the quality level set and the UI system installed beforehand, since it shows the one and
// looks up the other.
void buildMenu(sl::Engine& e) {
  namespace ui = game::ui;
  sl::Object& canvas = ui::canvas(e, "Menu", 5);
  sl::Object& dim = sl::RectTransform::create(canvas, "Backdrop", {0, 0}, {1280, 720});
  // The alpha of 0.55 darkens the scene and the HUD but leaves them visible behind the panel.
  dim.add<sl::Image>().setColor({0.02f, 0.03f, 0.06f, 0.55f});
  sl::Object& panel = ui::panel(canvas, "PauseDialoge", {0, 0}, {620, 520}, ui::kPanel);
  ui::label(panel, "Title", "PAUSED", {0, -215}, {500, 60}, 44, ui::kAccent);
  ui::label(panel, "Graphics", "Graphics", {-170, -130}, {200, 40}, 26, ui::kTextDim);
  sl::Object& gl = ui::button(panel, "leftGfxButton", "", {20, -130}, {56, 56}, ui::kPanelLight);
  ui::image(gl, "Icon", "ui/arrow-left", {0, 0}, {30, 30}, ui::kText);
  gl.get<sl::Button>()->setInteractable(false);
  ui::label(panel, "gfxText", sl::quality::name(sl::quality::level()), {120, -130}, {140, 40}, 28, ui::kText);
  sl::Object& gr = ui::button(panel, "rightGfxButton", "", {220, -130}, {56, 56}, ui::kPanelLight);
  ui::image(gr, "Icon", "ui/arrow-right", {0, 0}, {30, 30}, ui::kText);
  ui::label(panel, "Music", "Music", {-170, -50}, {200, 40}, 26, ui::kTextDim);
  sl::Object& slider = sl::RectTransform::create(panel, "MusicSlider", {120, -50}, {260, 36});
  slider.add<sl::Slider>().setValue(0.6f);
  ui::label(panel, "Name", "Name", {-170, 30}, {200, 40}, 26, ui::kTextDim);
  sl::Object& field = sl::RectTransform::create(panel, "NameField", {120, 30}, {260, 52});
  auto& input = field.add<sl::InputField>();
  sl::Object& text = ui::label(field, "Text", "Водитель", {0, 0}, {236, 52}, 26, ui::kText);
  text.get<sl::Label>()->setAlignment(sl::TextAlign::MiddleLeft);
  // The field is given its label before setText, so the text has somewhere to appear.
  input.setTextLabel(text.get<sl::Label>());
  input.setText("Водитель");
  // The lookup can come back null, in which case the field is simply left without focus.
  if (auto* uis = sl::UiSystem::find(e)) uis->focus(&input);
  ui::button(panel, "ResumeBtn", "RESUME", {-150, 150}, {250, 80}, ui::kSuccess);
  ui::button(panel, "RestartBtn", "RESTART", {150, 150}, {250, 80}, ui::kSecondary);
  sl::Object& stars = sl::RectTransform::create(panel, "Stars", {0, 228}, {300, 60});
  for (int i = 0; i < 3; ++i) {
    // The first two stars are filled and the third is empty, at x -70, 0 and 70.
    ui::image(stars, "Star" + std::to_string(i), i < 2 ? "ui/star" : "ui/star-empty", {-70.0f + 70.0f * static_cast<float>(i), 0},
              {56, 56}, ui::kAccent);
  }
  e.platform().showToast("No Internet", 10.0);
}

}  // namespace

// Returns 0 on success, 1 if the screenshot can't be saved, and 2 for bad arguments or when no
// window can be opened.
int main(int argc, char** argv) {
  // At the loop's 1/60 s step, 90 frames make 1.5 seconds of scene time. A negative count runs
  // until the window closes.
  long frames = 90;
  std::string shot;
  bool menu = false;
  int qualityLevel = sl::quality::kHigh;
  // Options with a value take the next argument and step over it. If the value is missing, as in a
  // lone "--frames", the bounds check fails and the chain falls through to the usage message.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::atol(argv[++i]);
    else if (a == "--screenshot" && i + 1 < argc) shot = argv[++i];
    else if (a == "--quality" && i + 1 < argc) qualityLevel = std::atoi(argv[++i]);
    else if (a == "--menu") menu = true;
    else {
      std::cerr << "usage: render_demo [--frames N] [--screenshot PATH] [--quality 0|1|2] [--menu]\n";
      return 2;
    }
  }
  sl::quality::setLevel(qualityLevel);
  sl::Engine::Options eo;
  eo.headless = false;
  sl::Engine engine(eo);
  sl::UiSystem::install(engine);
  sl::Window::Options wo;
  wo.allowOffscreen = true;
  wo.audio = false;
  // Declared after the engine it was opened on, so it is destroyed first when main returns.
  auto window = sl::Window::open(engine, wo);
  if (!window) return 2;

  buildCourse(engine);
  sl::Object& car = buildCar(engine, {0.5f, 0.2f, 8});
  sl::Object& cam = engine.create("MainCam");
  cam.setTag("MainCamera");
  cam.setLocalPosition({-3.5f, 3.6f, -1.5f});
  // Aims 6 units ahead of the car and 1 above its origin, at (0.5, 1.2, 14), so the view takes in
  // the course beyond the car as well.
  cam.lookAt(car.position() + glm::vec3(0, 1.0f, 6.0f));
  cam.add<sl::Camera>().setFieldOfView(62.0f);
  buildHud(engine);
  if (menu) buildMenu(engine);

  // The frame limit is tested first, so events are not polled once the count is used up. The fixed
  // step, rather than measured time, gives a frame the same scene time on a slow machine as on a
  // fast one.
  for (long i = 0; (frames < 0 || i < frames) && window->pollEvents(); ++i) {
    window->clear();
    engine.frame(1.0 / 60.0);
    window->present();
  }
  // Taken after the loop, so the picture shows the last frame drawn.
  if (!shot.empty() && !window->screenshot(shot)) return 1;
  return 0;
}
