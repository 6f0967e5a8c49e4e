#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/main_thread_queue.h"

namespace sl {

// The phone platform's game service, simulated: sign-in, one screen of
// leaderboards and one of achievements, score and achievement reports.
// Completion callbacks come from the service's own thread. Its data (the
// boards and achievements it knows, and what the player reached) are its
// own, kept in a file in the data folder as if on the service's servers.
class GameService {
 public:
  using Done = std::function<void(bool success)>;

  struct Leaderboard {
    std::string id, name;
    int64_t best = 0;
    bool hasScore = false;
  };
  struct Achievement {
    std::string id, name, description;
    int steps = 0;  // 0: unlocked at once; otherwise incremental
    int done = 0;
    double percent = 0.0;
    bool unlocked = false;
  };
  enum class Screen { None, Leaderboards, Achievements };

  explicit GameService(MainThreadQueue& main) : thread_(main) {}

  // Whether the service answers at all (a setting; off: sign-in fails).
  void setAvailable(bool available) { available_ = available; }
  bool available() const { return available_; }
  // The boards and achievements the service defines, and where it keeps
  // the player's results.
  void configure(std::vector<Leaderboard> boards, std::vector<Achievement> achievements);
  void setDataFile(const std::filesystem::path& path);

  // The client.
  void initialize() { initialized_ = true; }
  bool initialized() const { return initialized_; }
  void setDebugLog(bool on) { debugLog_ = on; }
  void activate() { ++activations_; }
  int activations() const { return activations_; }
  void authenticate(Done done);
  bool authenticated() const { return authenticated_; }
  void signOut() { authenticated_ = false; }
  void showLeaderboards();
  void showAchievements();
  void reportScore(int64_t score, const std::string& boardId, Done done);
  void reportProgress(const std::string& achievementId, double percent, Done done);
  void increment(const std::string& achievementId, int steps, Done done);

  // The screen the service shows over the game, and what it shows.
  Screen screen() const { return screen_; }
  void closeScreen() { screen_ = Screen::None; }
  const std::vector<Leaderboard>& leaderboards() const { return boards_; }
  const std::vector<Achievement>& achievements() const { return achievements_; }
  const Achievement* achievement(const std::string& id) const;
  std::string playerName() const { return "You"; }

 private:
  void finish(Done done, bool ok);
  void save();
  void load();
  Achievement* find(const std::string& id);

  SdkThread thread_;
  bool available_ = true;
  bool initialized_ = false;
  bool debugLog_ = false;
  bool authenticated_ = false;
  int activations_ = 0;
  Screen screen_ = Screen::None;
  std::vector<Leaderboard> boards_;
  std::vector<Achievement> achievements_;
  std::filesystem::path file_;
};

}  // namespace sl
