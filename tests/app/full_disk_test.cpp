/*
 * The game plays on a small tmpfs that is filled up and later freed, to see what becomes of the
 * store and the ghost set. The folder is mounted before the boot, so the game's files land on it.
 * A first run of level 1 gives the saved baseline, a second one runs with no space left, and then
 * the filler is removed and the game must catch up unaided. Where the system allows no private
 * mount, the test is skipped with the reason.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "engine/platform/platform.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store_system.h"
#include "game/courses/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_saver.h"
#include "game/ghost/ghost_set.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using game::GameManager;

bool writeText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Flushed before the state is read, because a write the kernel refuses shows up only when the
  // buffer goes out.
  return static_cast<bool>(out.flush());
}

// A small tmpfs over `dir`, in a mount namespace of this process alone (a
// user namespace too when not root); empty, or why it cannot be had here.
std::string privateTmpfs(const fs::path& dir, size_t bytes) {
  // Mounting needs a privilege that an ordinary user has only inside a user namespace of their
  // own.
  if (geteuid() != 0) {
    // Read before unshare: in the new namespace the ids show as the overflow id until the maps are
    // written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // A map such as "0 1000 1" makes outside id 1000 the inside id 0, for one id.
    if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user";
    }
  } else if (unshare(CLONE_NEWNS) != 0) {
    return std::string("unshare: ") + std::strerror(errno);
  }
  // Stops mount events from spreading; where / is shared, the tmpfs could otherwise appear outside
  // this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return std::string("mount: ") + std::strerror(errno);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (mount("stuntline-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return std::string("tmpfs: ") + std::strerror(errno);
  }
  return {};
}

// The data folder on a disk of its own that the test fills up and empties
// again, while the game plays on it.
class FullDisk : public GameHarness {
 protected:
  // The harness goes first, while its folder is still mounted. MNT_DETACH takes the mount away
  // even if a file on it is open, and it has to go before remove_all, which cannot delete a mount
  // point.
  void TearDown() override {
    GameHarness::TearDown();
    if (mounted_) umount2(dataDir().c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dataDir(), ec);
  }
  bool mount() {
    why_ = privateTmpfs(dataDir(), 32u << 20);
    mounted_ = why_.empty();
    return mounted_;
  }
  // Writes a file until the disk has no room left.
  void fill() {
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    static const char block[4096] = {};
    // Halves the block from 4096 bytes down to 1, to use up any rest too small for a larger one.
    for (size_t n = sizeof block; n > 0; n /= 2) {
      while (::write(fd, block, n) == static_cast<ssize_t>(n)) {
      }
    }
    // A 1-byte write cannot be cut short, so the last one failed outright and errno tells why.
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  fs::path filler() const { return dataDir() / "filler"; }

  static bool shown(const sl::Ref<sl::Object>& o) { return o && o->activeInHierarchy(); }
  // Level 1 from its start to the completion panel, as Next starts it.
  std::string play() {
    sl::prefs().setInt(keys::Level, 1);
    engine().scenes().switchNow("GamePlay");
    frames(1);
    GameManager* gm = GameManager::instance.get();
    if (!gm) return "no level";
    // At most 1200 frames for the controls to show; the car is checked next, so a level that never
    // gets going ends with a reason instead of hanging.
    for (int i = 0; i < 20 * 60 && !shown(gm->AllControls); ++i) frames(1);
    if (!gm->ActiveVehicle) return "no car";
    game::Autopilot::drive(engine(), *gm->ActiveVehicle, 0);
    // Stops at either panel, so a failed level is reported without using up all 12000 frames.
    for (int i = 0; i < 200 * 60 && !shown(gm->LevelComplete) && !shown(gm->LevelFailed); ++i) frames(1);
    if (!shown(gm->LevelComplete)) return "not completed";
    seconds(2.0);
    return {};
  }
  fs::path manifest() const { return game::ghostSetManifest(dataDir(), "GhostBuggy", 1); }
  static std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Counts lines equal to the whole toast, so that a repeated notice is seen.
  static int toasts(const sl::LogCapture& log) {
    int n = 0;
    const std::string toast = std::string("Toast: ") + sl::StoreSystem::kCannotSaveNotice;
    for (const auto& l : log.lines()) n += l.text == toast;
    return n;
  }

  // Set only after a successful mount, so TearDown never unmounts a folder that was not mounted.
  bool mounted_ = false;
  std::string why_;
};

TEST_F(FullDisk, PlayGoesOnSaysSoOnceKeepsWhatWasSavedAndSavesWhenSpaceReturns) {
  if (!mount()) GTEST_SKIP() << "no disk of our own to fill here (" << why_ << ")";
  bootWithoutScene("GamePlay");
  sl::prefs().setInt(keys::UnlockedLevel, 1);
  sl::prefs().setInt(keys::GameTutorial, 1);
  frames(1);
  ASSERT_EQ(play(), "");
  ASSERT_TRUE(sl::prefs().flush());
  const int earned = sl::prefs().getInt(keys::Earning);
  ASSERT_GT(earned, 0);
  ASSERT_EQ(game::checkGhostSet(manifest()), game::GhostSetState::Complete);
  const std::string savedGhost = bytes(manifest());

  fill();
  // Capture starts once the disk is full, so nothing logged by the first run counts.
  sl::LogCapture log;
  ASSERT_EQ(play(), "") << "the game did not go on with a full disk";
  game::GhostSaver& saver = game::GhostSaver::of(engine());
  // The cash in memory goes on rising though the disk cannot follow.
  EXPECT_GT(sl::prefs().getInt(keys::Earning), earned);
  EXPECT_TRUE(log.contains("PrefStore: cannot write"));
  EXPECT_TRUE(log.contains("Cannot write ghost set"));
  EXPECT_FALSE(sl::prefs().saving());
  EXPECT_EQ(saver.retrying(), 1u);
  EXPECT_TRUE(log.contains(std::string("Toast: ") + sl::StoreSystem::kCannotSaveNotice));
  EXPECT_EQ(toasts(log), 1) << "told more than once";
  // What was saved before stays whole.
  {
    // Opens the file beside the running game: it must still hold the first run's cash, not the
    // higher sum in memory.
    sl::PrefStore before;
    ASSERT_TRUE(before.open((dataDir() / "prefs.sqlite").string(), sl::PrefStore::Access::ReadOnly));
    EXPECT_EQ(before.getInt(keys::Earning), earned);
  }
  EXPECT_EQ(game::checkGhostSet(manifest()), game::GhostSetState::Complete);
  EXPECT_EQ(bytes(manifest()), savedGhost);

  // Space comes back: the store and the ghost set are written by themselves.
  fs::remove(filler());
  // Only frames pass here; the test asks for no save, so the retries have to come from the game.
  seconds(12.0);
  EXPECT_TRUE(sl::prefs().saving());
  EXPECT_EQ(saver.retrying(), 0u);
  EXPECT_TRUE(log.contains("Progress is saved again"));
  EXPECT_EQ(game::checkGhostSet(manifest()), game::GhostSetState::Complete);
  EXPECT_NE(bytes(manifest()), savedGhost) << "the second run's ghost was not written";
  EXPECT_EQ(toasts(log), 1) << "told again";
  const std::string shown = sl::prefs().toJson();
  bootWithoutScene("GamePlay");  // the first game ends, saving what it holds
  sl::PrefStore after;
  ASSERT_TRUE(after.open((dataDir() / "prefs.sqlite").string(), sl::PrefStore::Access::ReadOnly));
  EXPECT_EQ(after.toJson(), shown);
}

}  // namespace
