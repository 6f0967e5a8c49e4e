#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool headless = false;
  std::string dataDir;
  std::string scene;
  long frames = -1;  // -1: until quit
  double fixedDt = 1.0 / 60.0;
  std::string script;
  bool autopilot = false;
  bool fullscreen = false;
  int windowWidth = 0, windowHeight = 0;  // --window WxH; 0: the default size
  std::string screenshot;  // PNG written after the script or the frames
  float resolutionScale = 0.0f;  // a fixed 3D scale; 0: adaptive in play, 1 in bounded runs
  std::optional<std::string> promoUrl;  // descriptor URL of the cross-promotion
  bool help = false;
  std::string device;       // android | ios | desktop; empty: the setting
  std::string gameService;  // on | off; empty: the setting
  // --export-ghost LEVEL VEHICLE FILE, --import-ghost FILE: nothing else runs.
  std::vector<std::string> exportGhost;
  std::string importGhost;
};

// Parses argv; on a bad argument returns false with a message in `error`.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string usage();

// Runs the game as the command line says; returns the process exit code.
int run(const CommandLine& cl);

}  // namespace app
