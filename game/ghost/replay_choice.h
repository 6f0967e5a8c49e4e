#pragma once

#include <filesystem>

#include "engine/core/engine.h"

namespace game {

// The replay viewer's scene.
inline constexpr const char* kReplayScene = "GhostReplay";

// What the level list asks the replay viewer to show, and the page it comes
// back to. Kept in memory, not in the store: watching writes no progress.
class ReplayChoice : public sl::EngineSystem {
 public:
  explicit ReplayChoice(sl::Engine&) {}
  static ReplayChoice& of(sl::Engine& engine) { return engine.install<ReplayChoice>(); }

  int level = 0;     // 0: nothing asked; the viewer plays "Level"
  int vehicle = -1;  // garage index; -1: chosen as vehicleFor() does
  int page = -1;     // the level list's page when watching started
  bool returning = false;  // the viewer has left; the level list takes it once

  void clear() { *this = ReplayChoice(); }

 private:
  ReplayChoice() = default;
};

// The vehicle whose ghost of the level is watched: the selected one's when
// it has one, else the first in the garage that has one; -1 when none has.
int replayVehicleFor(const std::filesystem::path& folder, int level, int selected);

}  // namespace game
