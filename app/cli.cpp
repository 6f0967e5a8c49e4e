/*
 * Turns the argument list into a CommandLine and then carries it out. parseCommandLine fills the
 * struct and stops at the first bad argument, and run picks one path from it: the usage text, a
 * ghost export or import, a headless loop, or a loop behind a window. The first two return before
 * a GameHost exists; the loops work on one host, which steps the engine. A script, when given,
 * runs before the counted frames, and the --screenshot picture comes last. Signals are noticed
 * through stopSignal between frames, and exitCode lets them override the normal result.
 */
#include "app/cli.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <iostream>

#include "app/game_host.h"
#include "app/ghost_share.h"
#include "app/script_runner.h"
#include "engine/core/log.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "game/courses/autopilot.h"

namespace app {
namespace {

// What a run ends with: 128 + the signal that stopped it, or `code`.
int exitCode(int code) { return stopSignal() ? 128 + stopSignal() : code; }

// A year of frames at 60 fps; more is a typing mistake.
constexpr long kMaxFrames = 60L * 60 * 60 * 24 * 365;

// Takes the whole string or nothing: "0.5x" fails because parsing stops before the x, and "inf" or
// "nan", which from_chars reads, fail the finite test. `out` may already hold a value when this
// returns false, so it counts only after true.
bool number(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// An interactive session: a window that runs until the player quits.
bool loopForever(const CommandLine& cl) { return !cl.headless && cl.frames < 0 && cl.script.empty() && cl.screenshot.empty(); }

}  // namespace

std::string usage() {
  return "usage: stuntline [--headless] [--data-dir DIR] [--scene NAME] [--frames N]\n"
         "                 [--fixed-dt SECONDS] [--script FILE] [--autopilot] [--fullscreen]\n"
         "                 [--screenshot PATH] [--promo-url URL] [--resolution-scale 0.25..1]\n"
         "                 [--window WIDTHxHEIGHT] [--device android|ios|desktop] [--game-service on|off]\n"
         "       stuntline [--data-dir DIR] --export-ghost LEVEL VEHICLE FILE\n"
         "       stuntline [--data-dir DIR] --import-ghost FILE\n";
}

// Options may come in any order, and one given twice keeps its last value. On false, `out` may
// already hold part of the arguments.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value, whatever it looks like: "--scene --headless" asks for
    // a scene called "--headless". It moves i onto the value, so the loop's own ++i goes on to the
    // next option.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--autopilot") {
      out.autopilot = true;
    } else if (a == "--fullscreen") {
      out.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (a == "--scene") {
      if (!value(out.scene)) return false;
    } else if (a == "--script") {
      if (!value(out.script)) return false;
    } else if (a == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (a == "--promo-url") {
      if (!value(v)) return false;
      out.promoUrl = v;
    } else if (a == "--device") {
      if (!value(out.device)) return false;
      if (!sl::parseDevice(out.device)) {
        error = "--device needs android, ios or desktop";
        return false;
      }
    } else if (a == "--game-service") {
      if (!value(out.gameService)) return false;
      if (out.gameService != "on" && out.gameService != "off") {
        error = "--game-service needs on or off";
        return false;
      }
    } else if (a == "--export-ghost") {
      if (i + 3 >= args.size()) {
        error = "--export-ghost needs LEVEL VEHICLE FILE";
        return false;
      }
      // The end of the range is exclusive, so i = 0 copies arguments 1 to 3. run relies on exactly
      // three entries whenever this list is not empty.
      out.exportGhost.assign(args.begin() + static_cast<long>(i) + 1, args.begin() + static_cast<long>(i) + 4);
      i += 3;
    } else if (a == "--import-ghost") {
      if (!value(out.importGhost)) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      long n = -1;
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      // Overflow, trailing text and a minus sign all end here. 0 is allowed and still makes a
      // bounded run, unlike the default of -1.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 0 || n > kMaxFrames) {
        error = "--frames needs a whole number from 0 to " + std::to_string(kMaxFrames);
        return false;
      }
      out.frames = n;
    } else if (a == "--resolution-scale") {
      double scale = 0.0;
      if (!value(v)) return false;
      if (!number(v, scale) || scale < 0.25 || scale > 1.0) {
        error = "--resolution-scale needs a scale from 0.25 to 1";
        return false;
      }
      out.resolutionScale = static_cast<float>(scale);
    } else if (a == "--window") {
      if (!value(v)) return false;
      // Screenshots at other sizes than the default (1920x1080 and such).
      const size_t x = v.find('x');
      int w = 0, h = 0;
      // Both halves must be used up to the end: in "1280x720" x is 4, the first number stops at
      // index 4 and the second at 8. An empty or overflowing half leaves its number at 0, which
      // the range test below refuses.
      const bool ok = x != std::string::npos && std::from_chars(v.data(), v.data() + x, w).ptr == v.data() + x &&
                      std::from_chars(v.data() + x + 1, v.data() + v.size(), h).ptr == v.data() + v.size();
      if (!ok || w < 320 || h < 240 || w > 7680 || h > 4320) {
        error = "--window needs WIDTHxHEIGHT from 320x240 to 7680x4320";
        return false;
      }
      out.windowWidth = w;
      out.windowHeight = h;
    } else if (a == "--fixed-dt") {
      if (!value(v)) return false;
      // The lower bound matters to GameHost::stepSeconds, which divides by this value: at 0.0001
      // one second is 10000 frames.
      if (!number(v, out.fixedDt) || out.fixedDt < 1e-4 || out.fixedDt > 1) {
        error = "--fixed-dt needs seconds from 0.0001 to 1";
        return false;
      }
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  if (!out.exportGhost.empty() && !out.importGhost.empty()) {
    error = "--export-ghost and --import-ghost are separate runs";
    return false;
  }
  if (out.headless && !out.screenshot.empty()) {
    error = "--screenshot needs a window: leave out --headless (SDL_VIDEODRIVER=offscreen draws without a display)";
    return false;
  }
  return true;
}

int run(const CommandLine& cl) {
  if (cl.help) {
    std::cout << usage();
    return 0;
  }
  // The ghost commands take the data folder's lock themselves, so they must run before a GameHost,
  // which would hold it.
  if (!cl.exportGhost.empty()) {
    return exportGhost(cl.dataDir, cl.exportGhost[0], cl.exportGhost[1], cl.exportGhost[2], std::cout, std::cerr);
  }
  if (!cl.importGhost.empty()) return importGhost(cl.dataDir, cl.importGhost, std::cout, std::cerr);
  // Set before the host is built, so a signal during the boot is remembered and the first loop
  // check ends the run.
  catchStopSignals();

  GameHost::Options ho;
  ho.headless = cl.headless;
  ho.renderMeshes = !cl.headless;
  ho.dataDir = cl.dataDir;
  ho.startScene = cl.scene;
  ho.fixedFrameDt = cl.fixedDt;
  ho.promoUrl = cl.promoUrl;
  if (!cl.device.empty()) ho.platform.device = sl::parseDevice(cl.device);
  if (!cl.gameService.empty()) ho.platform.gameService = cl.gameService == "on";
  GameHost host(ho);
  if (!host.folderInUse().empty()) {
    std::cerr << "Stuntline is already running with the data folder " << host.folderInUse()
              << "; close it first, or start with another --data-dir\n";
    return 3;
  }
  if (cl.autopilot) game::Autopilot::setWanted(host.engine(), true);
  // A run that ends by itself draws at a fixed 3D scale, so that what it
  // draws (screenshots above all) does not depend on how busy the machine is.
  if (cl.resolutionScale > 0.0f) sl::quality::setFixedResolutionScale(cl.resolutionScale);
  else if (!loopForever(cl)) sl::quality::setFixedResolutionScale(1.0f);

  if (cl.headless) {
    // A script may set up the store before the start scene is built.
    if (cl.script.empty() && !host.ensureStarted()) return 2;
    if (!cl.script.empty()) {
      ScriptRunner runner(host, std::cout);
      if (!runner.runFile(cl.script)) {
        std::cerr << runner.error() << "\n";
        return exitCode(1);
      }
      if (!host.ensureStarted()) return 2;
    }
    // With --frames the count decides, and it comes after the script: a script and --frames 60
    // give 60 more frames. Without it a script ends the run here, and a run with no script goes on
    // until a quit or a signal.
    for (long i = 0; (cl.frames < 0 ? cl.script.empty() : i < cl.frames) && !stopSignal() &&
                     !host.engine().platform().quitRequested();
         ++i) {
      host.step();
    }
    return exitCode(0);
  }

  sl::Window::Options wo;
  wo.fullscreen = cl.fullscreen;
  if (cl.windowWidth > 0) {
    wo.width = cl.windowWidth;
    wo.height = cl.windowHeight;
  }
  // A bounded run (frames, a script, a screenshot) may draw offscreen when
  // there is no display; an open-ended one would only look hung.
  wo.allowOffscreen = cl.frames >= 0 || !cl.script.empty() || !cl.screenshot.empty();
  auto window = sl::Window::open(host.engine(), wo);
  if (!window) return 2;
  // A player closes a test ad; scripted and bounded runs let it close itself.
  host.engine().platform().ads().screen.setAutoClose(!loopForever(cl));
  host.setScreenshotHook([&window](const std::string& path) { return window->screenshot(path); });
  if (!cl.script.empty()) {
    // Scripts step the fixed clock, as headless; each frame is still shown.
    host.setPresentHook([&window] { window->present(false); });
    ScriptRunner runner(host, std::cout);
    const bool ok = runner.runFile(cl.script);
    // The loop below presents each frame itself; with the hook left in place every frame would be
    // shown twice.
    host.setPresentHook(nullptr);
    if (!ok) {
      std::cerr << runner.error() << "\n";
      return exitCode(1);
    }
  }
  if (!host.ensureStarted()) return 2;
  // A menu where nothing moves is not drawn again frame after frame.
  if (sl::Renderer* r = window->renderer()) r->setRestWhenStill(true);
  // The first frame uses the fixed step; after that each frame steps by what present returned for
  // the one before.
  double dt = cl.fixedDt;
  long frames = 0;
  const bool loop = cl.frames >= 0 || cl.script.empty();
  while (loop && !stopSignal() && window->pollEvents() && (cl.frames < 0 || frames < cl.frames)) {
    window->clear();
    host.step(dt);
    dt = window->present();
    ++frames;
  }
  if (!cl.screenshot.empty() && !stopSignal() && !window->screenshot(cl.screenshot)) return 1;
  return exitCode(0);
}

}  // namespace app
