#include <gtest/gtest.h>

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace {

// Mesa unloads its driver when the last context goes; what the driver still
// holds then looks leaked to the sanitizer build's leak checker. Keeping the
// driver libraries loaded keeps that memory reachable.
void pinGlDrivers() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> libs;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find("dri") != std::string::npos || path.find("gallium") != std::string::npos ||
        path.find("LLVM") != std::string::npos || path.find("mesa") != std::string::npos ||
        path.find("glapi") != std::string::npos) {
      libs.insert(path);
    }
  }
  for (const std::string& lib : libs) dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// One fixed frame drawn for real: a red box in front of the camera, a white
// label in the top-left corner. The checks are loose so that any working GL
// passes them and a broken renderer does not.
class RenderFrame : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // No display: draw offscreen (Mesa's EGL); the window falls back by itself.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    before_ = sl::quality::level();
    sl::quality::setLevel(GetParam());
    sl::Engine::Options eo;
    eo.headless = false;
    engine_ = std::make_unique<sl::Engine>(eo);
    sl::UiSystem::install(*engine_);
    sl::Window::Options wo;
    wo.width = 640;
    wo.height = 360;
    wo.allowOffscreen = true;
    wo.audio = false;
    wo.vsync = false;
    window_ = sl::Window::open(*engine_, wo);
    if (window_) pinGlDrivers();
  }
  void TearDown() override {
    window_.reset();
    engine_.reset();
    sl::quality::setLevel(before_);
  }
  // A small unlit emissive box beside the road: something to glow.
  void addLamp() {
    auto lamp = sl::Material::make({1.0f, 0.9f, 0.6f, 1.0f});
    lamp->setEmissive({1.6f, 1.4f, 1.0f});
    lamp->setUnlit(true);
    sl::Object& bulb = engine_->create("Lamp");
    bulb.setLocalPosition({-2.2f, 1.0f, 5.0f});
    bulb.add<sl::MeshRenderer>(sl::meshes::box({0.25f, 0.25f, 0.25f}), lamp);
  }

  // A red box in front of the camera under a sun, a big white label.
  void buildScene() {
    sl::Engine& e = *engine_;
    auto& sun = e.create("Sun");
    sun.setLocalEuler({50, -30, 0});
    sun.add<sl::Light>();
    auto& box = e.create("Box");
    box.setLocalPosition({0, 0, 5});
    box.setLocalEuler({20, 30, 0});
    box.add<sl::MeshRenderer>(sl::meshes::box({1.6f, 1.6f, 1.6f}), sl::Material::make({0.9f, 0.1f, 0.1f, 1}));
    auto& cam = e.create("Cam");
    cam.add<sl::Camera>();
    sl::Object& canvas = sl::Canvas::create(e, "Canvas");
    sl::Object& text = sl::RectTransform::create(canvas, "Label", {-440, -260}, {400, 200});
    text.add<sl::Label>("WWWW").setFontSize(120);
  }
  std::unique_ptr<sl::Engine> engine_;
  std::unique_ptr<sl::Window> window_;
  int before_ = 0;
};

bool reddish(glm::u8vec4 p) { return p.r > 120 && p.r > p.g * 2 && p.r > p.b * 2; }

// Pixels of the window's back buffer that differ from a screenshot (the
// frame drawn again whole into a target of its own).
int differsFromAFreshFrame(sl::Window& window) {
  const int w = window.drawableWidth(), h = window.drawableHeight();
  std::vector<uint8_t> back(static_cast<size_t>(w * h * 4));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  const sl::PixelImage shot = window.renderer()->readPixels();
  if (shot.width != w || shot.height != h) return w * h;
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* b = &back[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
      const glm::u8vec4 s = shot.at(x, y);
      differing += std::abs(b[0] - s.r) > 8 || std::abs(b[1] - s.g) > 8 || std::abs(b[2] - s.b) > 8;
    }
  }
  return differing;
}

TEST_P(RenderFrame, BoxAndLabelAreDrawn) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  sl::Engine& e = *engine_;
  buildScene();

  for (int i = 0; i < 2; ++i) {
    window_->clear();
    e.frame(1.0 / 60.0);
    window_->present(false);
  }
  const sl::PixelImage img = window_->renderer()->readPixels();
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 360);

  // Not blank: the picture holds more than one colour.
  const glm::u8vec4 first = img.at(0, 0);
  int differing = 0;
  for (int y = 0; y < img.height; y += 7) {
    for (int x = 0; x < img.width; x += 7) differing += img.at(x, y) != first;
  }
  EXPECT_GT(differing, 100);

  // The box colour around the centre.
  int red = 0;
  for (int y = 150; y < 210; y += 4) {
    for (int x = 290; x < 350; x += 4) red += reddish(img.at(x, y));
  }
  EXPECT_GT(red, 100) << "centre pixel " << int(img.at(320, 180).r) << "," << int(img.at(320, 180).g) << ","
                      << int(img.at(320, 180).b);
  // And none at the corners, where the sky is.
  EXPECT_FALSE(reddish(img.at(620, 10)));

  // Text pixels where the label is (the canvas is 1280x720 scaled by a half).
  int bright = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const glm::u8vec4 p = img.at(x, y);
      bright += p.r > 235 && p.g > 235 && p.b > 235;
    }
  }
  EXPECT_GT(bright, 200) << "no label pixels";
}

// The frame the window shows (drawn straight into its back buffer, or
// stretched there from a scaled view) is the one screenshots get (drawn
// again into a target of their own).
TEST_P(RenderFrame, WindowAndScreenshotShowTheSameFrame) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  struct Guard {
    ~Guard() { sl::quality::setFixedResolutionScale(0.0f); }
  } guard;
  buildScene();
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  for (float scale : {1.0f, 0.7f}) {
    SCOPED_TRACE(scale);
    sl::quality::setFixedResolutionScale(scale);
    window_->clear();
    engine_->frame(1.0 / 60.0);
    const int differing = differsFromAFreshFrame(*window_);
    EXPECT_LT(differing, w * h / 100) << differing << " of " << w * h << " pixels differ";
    window_->present(false);
  }
}

// A scaled view stretched to the output by one read a pixel (on a software
// rasteriser) shows what the whole composite shows: the same picture, the
// right way up and in its own colours; only edges and glow differ a little.
TEST_P(RenderFrame, AScaledViewUpscaledShowsWhatTheWholeCompositeShows) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  struct Guard {
    ~Guard() {
      sl::quality::setFixedResolutionScale(0.0f);
      sl::quality::setTiledFilter(sl::quality::TiledFilter::kAuto);
    }
  } guard;
  buildScene();
  addLamp();
  auto shot = [&](float scale, sl::quality::TiledFilter tiles) {
    sl::quality::setFixedResolutionScale(scale);
    sl::quality::setTiledFilter(tiles);
    window_->clear();
    engine_->frame(1.0 / 60.0);
    window_->present(false);
    return window_->renderer()->readPixels();
  };
  for (float scale : {0.9f, 0.6f}) {
    SCOPED_TRACE(scale);
    const sl::PixelImage whole = shot(scale, sl::quality::TiledFilter::kOff);
    const sl::PixelImage up = shot(scale, sl::quality::TiledFilter::kAuto);
    ASSERT_EQ(whole.width, up.width);
    ASSERT_EQ(whole.height, up.height);
    int differing = 0;
    for (int y = 0; y < up.height; ++y) {
      for (int x = 0; x < up.width; ++x) {
        const glm::ivec4 d = glm::abs(glm::ivec4(whole.at(x, y)) - glm::ivec4(up.at(x, y)));
        differing += std::max(d.r, std::max(d.g, d.b)) > 48;
      }
    }
    EXPECT_LT(differing, up.width * up.height / 200) << differing << " pixels differ";
  }
}

// At a lower scale the 3D view has fewer pixels, is composited up to the
// window, and the UI over it is drawn at the window's own size, as sharp
// as at full scale.
TEST_P(RenderFrame, AtALowerScaleOnlyTheSceneHasFewerPixels) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  buildScene();
  auto draw = [&](float scale) {
    sl::quality::setFixedResolutionScale(scale);
    window_->clear();
    engine_->frame(1.0 / 60.0);
    window_->present(false);
    return window_->renderer()->readPixels();
  };
  auto labelPixels = [](const sl::PixelImage& img) {
    int n = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) n += img.at(x, y).r > 235 && img.at(x, y).g > 235 && img.at(x, y).b > 235;
    }
    return n;
  };
  const sl::PixelImage full = draw(1.0f);
  const sl::PixelImage half = draw(0.5f);
  sl::quality::setFixedResolutionScale(0.0f);
  EXPECT_EQ(window_->renderer()->stats().sceneSize, glm::ivec2(320, 180));
  ASSERT_EQ(half.width, 640);
  ASSERT_EQ(half.height, 360);
  EXPECT_TRUE(reddish(half.at(320, 180)));
  EXPECT_FALSE(reddish(half.at(620, 10)));
  const int sharp = labelPixels(full), scaled = labelPixels(half);
  EXPECT_GT(sharp, 200);
  EXPECT_NEAR(scaled, sharp, sharp / 20) << "the label lost its edges";
}

// Wherever the 3D view goes through the composite (scaled down a little, as
// adaptive resolution does), is filtered at full size (in one pass or by
// tiles) or is multisampled, the box's silhouette is smoothed (pixels part box,
// part sky along its edge, where a bare raster steps from one to the
// other), and the levels with bloom let a lamp glow into the sky beside it.
TEST_P(RenderFrame, EdgesAreSmoothedAndLampsGlowWhereTheLevelSaysSo) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  struct Guard {
    ~Guard() {
      sl::quality::setFixedResolutionScale(0.0f);
      sl::quality::setMultisample(sl::quality::Multisample::kAuto);
      sl::quality::setTiledFilter(sl::quality::TiledFilter::kAuto);
    }
  } guard;
  buildScene();
  addLamp();

  const sl::quality::Settings q = sl::quality::current();
  const bool fullSize = q.compositeAtFullSize || q.tilesAtFullSize;
  struct Case {
    const char* what;
    float scale;
    sl::quality::Multisample msaa;
    bool composited;
    sl::quality::TiledFilter tiles = sl::quality::TiledFilter::kOff;
  } cases[] = {
      {"scaled", 0.9f, sl::quality::Multisample::kOff, true},
      {"full size", 1.0f, sl::quality::Multisample::kOff, fullSize},
      {"full size, by tiles", 1.0f, sl::quality::Multisample::kOff, fullSize, sl::quality::TiledFilter::kOn},
      {"multisampled", 1.0f, sl::quality::Multisample::kOn, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sl::quality::setFixedResolutionScale(c.scale);
    sl::quality::setMultisample(c.msaa);
    sl::quality::setTiledFilter(c.tiles);
    for (int i = 0; i < 2; ++i) {
      window_->clear();
      engine_->frame(1.0 / 60.0);
      window_->present(false);
    }
    const sl::PixelImage img = window_->renderer()->readPixels();
    ASSERT_EQ(img.width, 640);
    int mixed = 0;
    for (int y = 120; y < 240; ++y) {
      for (int x = 240; x < 400; ++x) {
        const glm::u8vec4 p = img.at(x, y);
        const bool sky = p.b > p.r;
        mixed += !sky && !reddish(p) && p.r > 100;
      }
    }
    if (c.composited) {
      EXPECT_GT(mixed, 12) << "hard stepped edges";
    } else {
      EXPECT_LT(mixed, 12) << "smoothed without the pass that smooths";
    }

    // The lamp on screen: the brightest pixel left of the box, below the label.
    glm::ivec2 at(0);
    int best = -1;
    for (int y = 105; y < 200; ++y) {
      for (int x = 100; x < 260; ++x) {
        const glm::u8vec4 p = img.at(x, y);
        if (p.r + p.g + p.b > best) best = p.r + p.g + p.b, at = {x, y};
      }
    }
    ASSERT_GT(best, 600) << "no lamp";
    int edge = at.x;
    while (edge > 0 && img.at(edge, at.y).r + img.at(edge, at.y).g + img.at(edge, at.y).b > 740) --edge;
    // A few pixels off the lamp, against the same row of sky further out.
    const glm::u8vec4 near = img.at(edge - 4, at.y), far = img.at(std::max(0, edge - 60), at.y);
    const int lift = (near.r + near.g + near.b) - (far.r + far.g + far.b);
    if (q.bloom > 0.0f && c.composited) {
      EXPECT_GT(lift, 12) << "no glow round the lamp at " << at.x << "," << at.y;
    } else {
      EXPECT_LT(lift, 12) << "a glow where the level has none";
    }
  }
}

// A full-size view drawn again only in its tiles with an edge or a glow
// shows what the one pass over the whole picture shows, in the window and
// from the first frame on, as the view turns.
TEST_P(RenderFrame, AViewFilteredByTilesShowsWhatTheWholePassShows) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  struct Guard {
    ~Guard() { sl::quality::setTiledFilter(sl::quality::TiledFilter::kAuto); }
  } guard;
  buildScene();
  addLamp();
  sl::Object* cam = engine_->findAnyByName("Cam");
  ASSERT_TRUE(cam);
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  for (int i = 0; i < 3; ++i) {
    cam->setLocalEuler({0, 2.0f * static_cast<float>(i), 0});
    sl::quality::setTiledFilter(sl::quality::TiledFilter::kOn);
    engine_->frame(1.0 / 60.0);
    sl::quality::setTiledFilter(sl::quality::TiledFilter::kOff);
    const int differing = differsFromAFreshFrame(*window_);
    EXPECT_LT(differing, w * h / 2000) << "frame " << i << ": " << differing << " pixels differ";
    window_->present(false);
  }
}

// Resting: a frame that would look like the last one is not drawn again,
// and any change that shows (a move, a text, a colour) is drawn at once.
TEST_P(RenderFrame, AStillFrameIsNotDrawnAgainAndAChangeIs) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  buildScene();
  sl::Renderer& r = *window_->renderer();
  r.setRestWhenStill(true);
  auto drawn = [&] {
    engine_->frame(1.0 / 60.0);
    window_->present(false);
    return !r.frameSkipped();
  };
  EXPECT_TRUE(drawn());
  EXPECT_FALSE(drawn());
  sl::Object* box = engine_->findAnyByName("Box");
  sl::Label* label = engine_->findAnyByName("Label")->get<sl::Label>();
  ASSERT_TRUE(box && label);
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a moved box", [&] { box->setLocalPosition({0.1f, 0, 5}); }},
      {"a new text", [&] { label->setText("MMMM"); }},
      {"a new colour", [&] { box->get<sl::MeshRenderer>()->materials()[0]->setColor({0.2f, 0.9f, 0.1f, 1}); }},
      {"a hidden box", [&] { box->setActive(false); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_TRUE(drawn()) << c.what;
    EXPECT_FALSE(drawn()) << c.what;
  }
  // Still for long, it is drawn now and then all the same.
  int draws = 0;
  for (int i = 0; i < 120; ++i) draws += drawn();
  EXPECT_GE(draws, 2);
  EXPECT_LE(draws, 8);
  r.redrawNext();
  EXPECT_TRUE(drawn());
  r.setRestWhenStill(false);
  EXPECT_TRUE(drawn());
}

// A small change while resting is drawn again only where it shows, into a
// kept copy of the frame (or, where the window shows a part without a swap,
// its own back buffer): what the window then shows is the whole frame drawn
// afresh, whatever moved, appeared or went.
TEST_P(RenderFrame, APartRedrawnShowsTheSameAsTheWholeFrameDrawnAgain) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  buildScene();
  sl::Object& canvas = *engine_->findAnyByName("Canvas");
  sl::Object& badge = sl::RectTransform::create(canvas, "Badge", {300, 200}, {120, 60});
  badge.add<sl::Label>("12").setFontSize(40);
  sl::Renderer& r = *window_->renderer();
  r.setRestWhenStill(true);
  engine_->frame(1.0 / 60.0);
  window_->present(false);
  sl::Object* box = engine_->findAnyByName("Box");
  ASSERT_TRUE(box);
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a new number", [&] { badge.get<sl::Label>()->setText("13"); }},
      {"a nudged box", [&] { box->setLocalPosition({0.05f, 0.02f, 5}); }},
      {"a turned box", [&] { box->setLocalEuler({20, 34, 0}); }},
      {"a number and the box at once, far apart", [&] {
         badge.get<sl::Label>()->setText("14");
         box->setLocalPosition({0.0f, 0.02f, 5});
       }},
      {"a label gone", [&] { badge.setActive(false); }},
      {"a label back and moved", [&] {
         badge.setActive(true);
         badge.setLocalPosition({280, 180, 0});
       }},
  };
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  for (const Change& c : changes) {
    c.apply();
    engine_->frame(1.0 / 60.0);
    EXPECT_FALSE(r.frameSkipped()) << c.what;
    const int differing = differsFromAFreshFrame(*window_);
    EXPECT_LT(differing, w * h / 2000) << c.what << ": " << differing << " pixels differ";
    window_->present(false);
  }
  r.setRestWhenStill(false);
}

// A UI that stays put over a view that moves is drawn once into a kept
// layer and laid over every frame after: each frame still shows what a
// fresh one would, see-through panels and a changed text included.
TEST_P(RenderFrame, AStillUiOverAMovingViewShowsAsIfDrawnAfresh) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  buildScene();
  sl::Object& canvas = *engine_->findAnyByName("Canvas");
  sl::Object& veil = sl::RectTransform::create(canvas, "Veil", {0, 40}, {500, 300});
  veil.add<sl::Image>().setColor({0.2f, 0.4f, 1.0f, 0.45f});
  sl::Renderer& r = *window_->renderer();
  r.setRestWhenStill(true);
  sl::Object* cam = engine_->findAnyByName("Cam");
  sl::Label* label = engine_->findAnyByName("Label")->get<sl::Label>();
  ASSERT_TRUE(cam && label);
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  int firstCalls = 0, laterCalls = 0;
  for (int i = 0; i < 8; ++i) {
    cam->setLocalEuler({0, 1.5f * static_cast<float>(i), 0});
    if (i == 4) label->setText("MMMM");
    engine_->frame(1.0 / 60.0);
    ASSERT_FALSE(r.frameSkipped()) << "frame " << i;
    if (i == 0) firstCalls = r.stats().drawCalls;
    if (i == 3) laterCalls = r.stats().drawCalls;
    const int differing = differsFromAFreshFrame(*window_);
    EXPECT_LT(differing, w * h / 2000) << "frame " << i << ": " << differing << " pixels differ";
    window_->present(false);
  }
  EXPECT_LT(laterCalls, firstCalls) << "the still UI was drawn again";
  r.setRestWhenStill(false);
}

// Shapes and texts that stay the same are drawn once into an atlas and
// copied from it after: the copies must show what drawing them did (a panel
// with its shadow and band, a circle, a picture, text), and a changed text
// must show its new value, not the held one; a turned picture is its held
// upright self turned, filtered once more (edges within a few levels).
TEST_P(RenderFrame, HeldShapesAndTextsLookAsWhenDrawn) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  buildScene();
  sl::Object& canvas = *engine_->findAnyByName("Canvas");
  sl::RectTransform::create(canvas, "Panel", {250, 150}, {300, 110}).add<sl::Image>("ui/round").setColor({0.1f, 0.2f, 0.4f, 1});
  sl::RectTransform::create(canvas, "Dot", {-300, 200}, {90, 90}).add<sl::Image>("ui/circle").setColor({1, 0.8f, 0.1f, 0.8f});
  sl::RectTransform::create(canvas, "Star", {-100, 200}, {80, 80}).add<sl::Image>("ui/star");
  sl::Label& badge = sl::RectTransform::create(canvas, "Badge", {250, 150}, {300, 110}).add<sl::Label>("12:34");
  badge.setFontSize(50);
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  auto frame = [&] {
    engine_->frame(1.0 / 60.0);
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    window_->present(false);
    return px;
  };
  // Pixels more than `levels` apart (by default a rounding step).
  auto apart = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int levels = 1) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
      n += std::abs(a[i] - b[i]) > levels || std::abs(a[i + 1] - b[i + 1]) > levels || std::abs(a[i + 2] - b[i + 2]) > levels;
    }
    return n;
  };
  const std::vector<uint8_t> drawn = frame();
  const int drawnCalls = window_->renderer()->stats().passes[sl::Renderer::kUiPass].drawCalls;
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> held = frame();
    EXPECT_EQ(apart(drawn, held), 0) << "frame " << i;
  }
  EXPECT_LT(window_->renderer()->stats().passes[sl::Renderer::kUiPass].drawCalls, drawnCalls) << "nothing was held";
  badge.setText("12:35");
  const std::vector<uint8_t> changed = frame();
  EXPECT_GT(apart(drawn, changed), 20) << "the old text was shown";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(apart(changed, frame()), 0) << "the new text held, frame " << i;

  sl::Object& wheel = sl::RectTransform::create(canvas, "Wheel", {-500, 200}, {200, 200});
  wheel.add<sl::Image>("ui/wheel");
  wheel.setLocalEuler({0, 0, 30});
  const std::vector<uint8_t> turned = frame();  // drawn turned: not held yet
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> held = frame();
    EXPECT_LT(apart(turned, held, 8), 800) << "frame " << i;
    EXPECT_EQ(apart(turned, held, 48), 0) << "frame " << i;
  }
}

// A background mesh (the ground far below a course) is drawn after what
// hides it, however near its centre: its hidden pixels are dropped by the
// depth test instead of shaded and then drawn over.
TEST_P(RenderFrame, ABackgroundIsShadedOnlyWhereNothingHidesIt) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  sl::Engine& e = *engine_;
  e.create("Sun").add<sl::Light>();
  e.create("Cam").add<sl::Camera>();
  // Its centre right under the camera, nearer than the box it runs behind.
  auto& ground = e.create("Ground");
  ground.setLocalPosition({0, -1.5f, 0});
  auto& plane = ground.add<sl::MeshRenderer>(sl::meshes::plane({400, 400}), sl::Material::make({0.3f, 0.6f, 0.3f, 1}));
  auto& box = e.create("Box");
  box.setLocalPosition({0, -1.0f, 6});
  box.add<sl::MeshRenderer>(sl::meshes::box({5, 3, 1}), sl::Material::make({0.9f, 0.1f, 0.1f, 1}));
  sl::Renderer& r = *window_->renderer();
  r.setProfiling(true);
  auto opaquePixels = [&] {
    e.frame(1.0 / 60.0);
    window_->present(false);
    return r.stats().passes[sl::Renderer::kOpaquePass].samples;
  };
  const int64_t inOrder = opaquePixels();
  if (inOrder < 0) GTEST_SKIP() << "this GL counts no samples";
  plane.setBackground(true);
  const int64_t behind = opaquePixels();
  r.setProfiling(false);
  // The box covers thousands of the ground's pixels; drawn first, it saves
  // shading them.
  EXPECT_LT(behind, inOrder - 3000) << "in distance order " << inOrder << ", as background " << behind;
}

// The sky is drawn only over the part of the view a ray can reach it from
// past the ground under the course; wherever the camera stands or looks, the
// picture is the one with the sky drawn over the whole view. Before each
// check a frame of another colour fills the target, so a pixel neither
// drew shows as that colour.
TEST_P(RenderFrame, TheSkyLeftOutUnderTheGroundChangesNoPixel) {
  if (!window_) GTEST_SKIP() << "no GL context here (no display and no offscreen EGL)";
  sl::Engine& e = *engine_;
  e.create("Sun").add<sl::Light>();
  auto& env = e.create("Env").add<sl::Environment>();
  auto& camObj = e.create("Cam");
  camObj.add<sl::Camera>();
  const auto green = sl::Material::make({0.3f, 0.6f, 0.3f, 1});
  const auto marker = sl::Material::make({1, 0, 1, 1});
  marker->setUnlit(true);
  // The same 400 m square of ground twice: a plain quad (the sky left out
  // under it) and the same triangles with a spare vertex, which the sky
  // pass does not take for a floor (it is drawn over the whole view).
  const sl::MeshPtr plane = sl::meshes::plane({400, 400});
  auto& one = e.create("Ground");
  one.setLocalPosition({0, -2, 0});
  auto& quad = one.add<sl::MeshRenderer>(plane, green);
  quad.setBackground(true);
  std::vector<sl::Vertex> spare = plane->vertices();
  spare.push_back(spare.front());
  auto& two = e.create("GroundAsMesh");
  two.setLocalPosition({0, -2, 0});
  two.add<sl::MeshRenderer>(std::make_shared<sl::Mesh>(spare, plane->indices()), green).setBackground(true);
  auto& box = e.create("Box");
  box.setLocalPosition({0, 0, 12});
  box.add<sl::MeshRenderer>(sl::meshes::box({3, 3, 3}), sl::Material::make({0.9f, 0.1f, 0.1f, 1}));
  sl::Renderer& r = *window_->renderer();
  auto shot = [&](bool whole) {
    one.setActive(!whole);
    two.setActive(whole);
    return r.readPixels();
  };
  struct Pose {
    const char* name;
    glm::vec3 at, euler;
    float fogEnd;
  };
  const Pose poses[] = {
      {"driving", {0, 1, 0}, {8, 0, 0}, 420},
      {"looking up", {0, 1, 0}, {-35, 20, 0}, 420},
      {"high above", {30, 60, -40}, {40, 70, 0}, 420},
      {"rolled", {0, 3, 0}, {5, -40, 35}, 420},
      {"at the edge, looking out", {185, 1, 0}, {3, 90, 0}, 420},
      {"thin fog", {0, 8, 0}, {10, 0, 0}, 60},
      {"just above the ground", {0, -1.8f, 0}, {2, 0, 0}, 420},
      {"straight down", {0, 20, 0}, {89, 0, 0}, 420},
  };
  int leftOut = 0;
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    camObj.setLocalPosition(pose.at);
    camObj.setLocalEuler(pose.euler);
    env.fog.end = pose.fogEnd;
    env.fog.start = pose.fogEnd * 0.2f;
    const sl::PixelImage whole = shot(true);
    // Fill the target with the marker: the ground in magenta, seen from above.
    quad.setMaterial(marker);
    camObj.setLocalPosition({0, 30, 0});
    camObj.setLocalEuler({89, 0, 0});
    shot(false);
    quad.setMaterial(green);
    camObj.setLocalPosition(pose.at);
    camObj.setLocalEuler(pose.euler);
    const sl::PixelImage part = shot(false);
    leftOut += r.stats().skyShare < 0.99f;
    ASSERT_EQ(part.width, whole.width);
    int differing = 0;
    for (int y = 0; y < whole.height; ++y) {
      for (int x = 0; x < whole.width; ++x) {
        const glm::u8vec4 a = whole.at(x, y), b = part.at(x, y);
        differing += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2;
      }
    }
    EXPECT_EQ(differing, 0) << "sky share " << r.stats().skyShare;
  }
  EXPECT_GE(leftOut, 5) << "the sky was drawn over the whole view nearly every time";
}

INSTANTIATE_TEST_SUITE_P(Levels, RenderFrame, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(sl::quality::name(info.param)); });

}  // namespace
