#include "game/ghost/ghost_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "engine/core/log.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class GhostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ghost_file_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<GhostShot> frames(int n) {
    std::vector<GhostShot> v;
    for (int i = 0; i < n; ++i) v.emplace_back(static_cast<float>(i), glm::vec3(i), glm::identity<glm::quat>());
    return v;
  }
  static std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(GhostFile, NamesFollowGhostNameWheelAndLevel) {
  EXPECT_EQ(ghostBodyFile(dir_, "G", 12), dir_ / "G12");
  EXPECT_EQ(ghostWheelFile(dir_, "G", "FL", 12), dir_ / "GTyreFL12");
  EXPECT_EQ(ghostWheelFile(dir_, "G", "FR", 12), dir_ / "GTyreFR12");
  EXPECT_EQ(ghostBodyFile(dir_, "Jeep", 3), dir_ / "Jeep3");
}

TEST_F(GhostFile, SaveAndLoadLogTheGamesLines) {
  sl::LogCapture log;
  const fs::path file = ghostBodyFile(dir_, "G", 12);
  std::vector<GhostShot> out;
  EXPECT_FALSE(loadGhostFile(file, out));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, "Loading Personal Ghost");
  EXPECT_EQ(log.lines()[1].text, "No Ghost Found");
  log.clear();

  ASSERT_TRUE(saveGhostFile(file, frames(3)));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "File Location: " + file.string());
  log.clear();

  ASSERT_TRUE(loadGhostFile(file, out));
  EXPECT_EQ(out, frames(3));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "Loading Personal Ghost");

  std::vector<GhostShot1> wheel{GhostShot1(2, glm::vec3(1), glm::identity<glm::quat>())}, wheelOut;
  const fs::path wheelFile = ghostWheelFile(dir_, "G", "FL", 12);
  ASSERT_TRUE(saveGhostFile(wheelFile, wheel));
  ASSERT_TRUE(loadGhostFile(wheelFile, wheelOut));
  EXPECT_EQ(wheelOut, wheel);
  // Another record class's file is no stored run.
  EXPECT_FALSE(loadGhostFile(wheelFile, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(GhostFile, SavingReplacesTheFileByRenameNeverInPlace) {
  const fs::path file = ghostBodyFile(dir_, "G", 12);
  ASSERT_TRUE(saveGhostFile(file, frames(50)));
  const std::string before = contents(file);
  // A reader holding the old file keeps seeing all of it: the new one is
  // a different file renamed over the name.
  int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(saveGhostFile(file, frames(1)));
  std::string old(before.size() + 1, '\0');
  ssize_t n = ::pread(fd, old.data(), old.size(), 0);
  ::close(fd);
  EXPECT_EQ(std::string(old.data(), static_cast<size_t>(n)), before);

  std::vector<GhostShot> out;
  ASSERT_TRUE(loadGhostFile(file, out));
  EXPECT_EQ(out, frames(1));
  for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path(), file);
}

TEST_F(GhostFile, AFailedWriteKeepsTheStoredRun) {
  const fs::path file = ghostBodyFile(dir_, "G", 12);
  ASSERT_TRUE(saveGhostFile(file, frames(5)));
  fs::path blocker = file;
  blocker += ".tmp";
  fs::create_directory(blocker);  // the temporary file cannot be created
  sl::LogCapture log;
  EXPECT_FALSE(saveGhostFile(file, frames(1)));
  EXPECT_TRUE(log.contains("Cannot write ghost file"));
  std::vector<GhostShot> out;
  ASSERT_TRUE(loadGhostFile(file, out));
  EXPECT_EQ(out, frames(5));
}

TEST_F(GhostFile, ABadFileIsNoStoredRunWithOneLine) {
  const fs::path file = ghostBodyFile(dir_, "G", 12);
  ASSERT_TRUE(saveGhostFile(file, frames(5)));
  std::string bytes = contents(file);
  {
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 7));
  }
  sl::LogCapture log;
  std::vector<GhostShot> out;
  EXPECT_FALSE(loadGhostFile(file, out));
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, "Loading Personal Ghost");
  EXPECT_EQ(log.lines()[1].level, sl::LogLevel::Warning);
  // Cut inside the quaternion's y: the error names where that value starts.
  EXPECT_NE(log.lines()[1].text.find("offset " + std::to_string(bytes.size() - 9)), std::string::npos)
      << log.lines()[1].text;

  fs::resize_file(file, kGhostFileCap + 1);
  log.clear();
  EXPECT_FALSE(loadGhostFile(file, out));
  EXPECT_TRUE(log.contains("exceeds the cap"));
}

}  // namespace
}  // namespace game
