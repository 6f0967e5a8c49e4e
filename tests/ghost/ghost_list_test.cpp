#include "game/ghost/ghost_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "game/ghost/recording_buffer.h"
#include "serial/nrbf_bytes.h"

namespace game {
namespace {

using sl::test::NrbfBytes;

glm::quat quat(float w, float x, float y, float z) {
  glm::quat q;
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

std::vector<GhostShot> bodyFrames(int n) {
  std::vector<GhostShot> v;
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i);
    v.emplace_back(16.6667f * f, glm::vec3(f, -2.5f * f, 1e-7f * f), quat(0.5f + f, -0.25f, 0.125f * f, -f));
  }
  return v;
}

std::vector<GhostShot1> wheelFrames(int n) {
  std::vector<GhostShot1> v;
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i);
    v.emplace_back(1000.5f + f, glm::vec3(-f, 3.0f, f * f), quat(1.0f, f, 2.0f * f, 3.0f * f));
  }
  return v;
}

template <class Shot>
std::vector<Shot> roundTrip(const std::vector<Shot>& in) {
  std::vector<uint8_t> bytes;
  writeGhostList(std::span<const Shot>(in), bytes);
  std::vector<Shot> out;
  sl::nrbf::ReadError error;
  EXPECT_TRUE(readGhostList(bytes, out, error)) << error.offset << ": " << error.reason;
  return out;
}

TEST(GhostList, RoundTripsBodyAndWheelListsOfAnyLength) {
  for (int n : {0, 1, 2, 3, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(roundTrip(bodyFrames(n)), bodyFrames(n));
    EXPECT_EQ(roundTrip(wheelFrames(n)), wheelFrames(n));
  }
}

TEST(GhostList, RoundTripsStringsAndNullWrappers) {
  auto frames = bodyFrames(4);
  frames[1].Type = "drift";
  frames[2].Type = "drift";
  frames[2]._posMark.reset();
  frames[3]._rotMark.reset();
  auto back = roundTrip(frames);
  EXPECT_EQ(back, frames);
  // A missing wrapper reads as zero and identity.
  EXPECT_EQ(back[2].posMark(), glm::vec3(0.0f));
  EXPECT_EQ(back[3].rotMark(), glm::identity<glm::quat>());
}

TEST(GhostList, RotationKeepsComponentsByNameWhateverGlmsMemoryOrder) {
  const glm::quat q = quat(0.1f, 0.2f, 0.3f, 0.4f);
  std::vector<GhostShot> frames{GhostShot(0, glm::vec3(0), q)};
  std::vector<uint8_t> bytes;
  writeGhostList(std::span<const GhostShot>(frames), bytes);
  // The quaternion's values follow its member list w, x, y, z, then MessageEnd.
  NrbfBytes tail;
  tail.f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).end();
  ASSERT_GE(bytes.size(), tail.b.size());
  EXPECT_TRUE(std::equal(tail.b.begin(), tail.b.end(), bytes.end() - tail.b.size()));
  auto back = roundTrip(frames);
  EXPECT_EQ(back[0]._rotMark->w, 0.1f);
  EXPECT_EQ(back[0].rotMark().w, 0.1f);
  EXPECT_EQ(back[0].rotMark().x, 0.2f);
  EXPECT_EQ(back[0].rotMark().y, 0.3f);
  EXPECT_EQ(back[0].rotMark().z, 0.4f);
}

const std::string kLib(kGhostLibrary);

NrbfBytes listHead(std::string_view shot, int32_t size) {
  NrbfBytes b;
  b.header(1).library(2, kLib);
  b.u8(4).i32(1).str("System.Collections.Generic.List`1[[" + std::string(shot) + ", " + kLib + "]]").i32(3);
  b.str("_items").str("_size").str("_version").u8(4).u8(0).u8(0).str(std::string(shot) + "[]").i32(2).u8(8).u8(8);
  b.ref(3).i32(size).i32(0);
  b.u8(7).i32(3).u8(0).i32(1).i32(size).u8(4).str(shot).i32(2);
  return b;
}

TEST(GhostList, WritesExactlyTheRecordSequenceOfTheFormat) {
  // Two frames: full class records for the first of each class, ClassWithId
  // for the second; ids breadth-first; null Type as ObjectNull.
  NrbfBytes b = listHead("GhostShot", 2);
  b.ref(4).ref(5);
  b.u8(5).i32(4).str("GhostShot").i32(4).str("timeMark").str("Type").str("_posMark").str("_rotMark");
  b.u8(0).u8(1).u8(4).u8(4).u8(11).str("WB_Vector3").i32(2).str("WB_Quaternion").i32(2).i32(2);
  b.f32(0.0f).null().ref(6).ref(7);
  b.classWithId(5, 4).f32(16.6667f).null().ref(8).ref(9);
  b.floatClass(6, "WB_Vector3", {"x", "y", "z"}, 2).f32(0).f32(-0.0f).f32(0);
  b.floatClass(7, "WB_Quaternion", {"w", "x", "y", "z"}, 2).f32(0.5f).f32(-0.25f).f32(0).f32(-0.0f);
  b.classWithId(8, 6).f32(1).f32(-2.5f).f32(1e-7f);
  b.classWithId(9, 7).f32(1.5f).f32(-0.25f).f32(0.125f).f32(-1);
  b.end();
  auto frames = bodyFrames(2);
  std::vector<uint8_t> bytes;
  writeGhostList(std::span<const GhostShot>(frames), bytes);
  ASSERT_EQ(bytes.size(), b.b.size());
  auto diff = std::mismatch(bytes.begin(), bytes.end(), b.b.begin());
  EXPECT_EQ(diff.first, bytes.end()) << "first difference at " << (diff.first - bytes.begin());

  NrbfBytes empty = listHead("GhostShot1", 0);
  empty.end();
  std::vector<GhostShot1> none;
  writeGhostList(std::span<const GhostShot1>(none), bytes);
  EXPECT_EQ(bytes, empty.b);
}

// What another writer may produce: its own library name, spare capacity
// padded with nulls of both forms, a Type string, ids out of order, records
// in another order.
TEST(GhostList, ReadsListsFromOtherWriters) {
  const std::string lib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  for (int padding : {1, 5, 300}) {
    SCOPED_TRACE(padding);
    NrbfBytes b;
    b.header(10).library(7, lib);
    b.u8(4).i32(10).str("System.Collections.Generic.List`1[[GhostShot1, " + lib + "]]").i32(3);
    b.str("_items").str("_size").str("_version").u8(4).u8(0).u8(0).str("GhostShot1[]").i32(7).u8(8).u8(8);
    b.ref(90).i32(2).i32(17);
    b.floatClass(50, "WB1_Vector3", {"z", "y", "x"}, 7).f32(3).f32(2).f32(1);  // members in another order
    b.u8(7).i32(90).u8(0).i32(1).i32(2 + padding).u8(4).str("GhostShot1").i32(7);
    b.ref(60).ref(61);
    if (padding == 1) b.null();
    else if (padding < 256) b.u8(13).u8(static_cast<uint8_t>(padding));
    else b.u8(14).i32(padding);
    b.u8(5).i32(60).str("GhostShot1").i32(3).str("timeMark1").str("_posMark1").str("_rotMark1");
    b.u8(0).u8(4).u8(4).u8(11).str("WB1_Vector3").i32(7).str("WB1_Quaternion").i32(7).i32(7);
    b.f32(5).ref(50).null();
    b.classWithId(61, 60).f32(6).null().ref(40);
    b.floatClass(40, "WB1_Quaternion", {"w", "x", "y", "z"}, 7).f32(0.5f).f32(0.5f).f32(-0.5f).f32(-0.5f);
    b.end();
    std::vector<GhostShot1> out;
    sl::nrbf::ReadError error;
    ASSERT_TRUE(readGhostList(b.b, out, error)) << error.offset << ": " << error.reason;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].timeMark1, 5);
    EXPECT_EQ(out[0].posMark1(), glm::vec3(1, 2, 3));
    EXPECT_EQ(out[0].rotMark1(), glm::identity<glm::quat>());
    EXPECT_EQ(out[1].posMark1(), glm::vec3(0));
    EXPECT_EQ(*out[1]._rotMark1, WB1_Quaternion(0.5f, 0.5f, -0.5f, -0.5f));
  }
}

struct BadList {
  const char* name;
  NrbfBytes bytes;
  const char* reason;
};

TEST(GhostList, RefusesWhatIsNotAListOfTheRecordClass) {
  auto shotClass = [](NrbfBytes& b, const char* timeType) {
    b.u8(5).i32(4).str("GhostShot").i32(4).str("timeMark").str("Type").str("_posMark").str("_rotMark");
    b.u8(0).u8(1).u8(4).u8(4).u8(timeType[0]).str("WB_Vector3").i32(2).str("WB_Quaternion").i32(2).i32(2);
  };
  NrbfBytes beyond = listHead("GhostShot", 1);
  beyond.b.clear();
  {
    // _size 2 over an array of 1.
    beyond.header(1).library(2, kLib);
    beyond.u8(4).i32(1).str("System.Collections.Generic.List`1[[GhostShot, " + kLib + "]]").i32(3);
    beyond.str("_items").str("_size").str("_version").u8(4).u8(0).u8(0).str("GhostShot[]").i32(2).u8(8).u8(8);
    beyond.ref(3).i32(2).i32(0);
    beyond.u8(7).i32(3).u8(0).i32(1).i32(1).u8(4).str("GhostShot").i32(2).null().end();
  }
  NrbfBytes nullFrame = listHead("GhostShot", 1);
  nullFrame.null().end();
  NrbfBytes doubleTime = listHead("GhostShot", 1);
  doubleTime.ref(4);
  shotClass(doubleTime, "\x06");
  doubleTime.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).null().null().null().end();
  NrbfBytes swapped = listHead("GhostShot", 1);
  swapped.ref(4);
  shotClass(swapped, "\x0b");
  swapped.f32(0).null().ref(5).null();
  swapped.floatClass(5, "WB_Quaternion", {"w", "x", "y", "z"}, 2).f32(1).f32(0).f32(0).f32(0).end();
  NrbfBytes nan = listHead("GhostShot", 1);
  nan.ref(4);
  shotClass(nan, "\x0b");
  nan.f32(std::numeric_limits<float>::quiet_NaN()).null().null().null().end();
  NrbfBytes notList;
  notList.header(1).library(2, kLib).floatClass(1, "WB_Vector3", {"x", "y", "z"}, 2).f32(0).f32(0).f32(0).end();

  std::vector<BadList> cases{
      {"_size beyond the array", beyond, "_size 2 beyond the array of 1"},
      {"null frame", nullFrame, "frame 0 is null"},
      {"time as double", doubleTime, "frame 0 is not a GhostShot"},
      {"position holds a rotation", swapped, "position of frame 0 is not a WB_Vector3"},
      {"NaN time", nan, "non-finite"},
      {"root not a list", notList, "not a list of GhostShot"},
      {"wheel list read as body list", listHead("GhostShot1", 0).end(), "not a list of GhostShot"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GhostShot> out{GhostShot()};
    sl::nrbf::ReadError error;
    EXPECT_FALSE(readGhostList(c.bytes.b, out, error));
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    EXPECT_TRUE(out.empty());
  }
}

// The one-pass writer against the general graph writer: the same bytes for
// lists with strings (inline, each its own id), missing wrappers (no id),
// wheels, the empty list, and a list bigger than a file buffer, in memory
// and through a file.
template <class Shot>
void expectGraphWritersBytes(const std::vector<Shot>& shots) {
  std::vector<uint8_t> fast, graph;
  writeGhostList(std::span<const Shot>(shots), fast);
  writeGhostListThroughGraph(std::span<const Shot>(shots), graph);
  ASSERT_EQ(fast.size(), graph.size());
  auto diff = std::mismatch(fast.begin(), fast.end(), graph.begin());
  EXPECT_EQ(diff.first, fast.end()) << "first difference at " << (diff.first - fast.begin());

  const auto path = std::filesystem::temp_directory_path() / ("ghost_list_test_" + std::to_string(::getpid()));
  std::string why;
  ASSERT_TRUE(writeNewFile(path, [&](FileSink& sink) { return writeGhostList(std::span<const Shot>(shots), sink); },
                           why)) << why;
  std::vector<uint8_t> file(graph.size() + 1);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = ::read(fd, file.data(), file.size());
  ::close(fd);
  std::filesystem::remove(path);
  file.resize(got < 0 ? 0 : static_cast<size_t>(got));
  EXPECT_TRUE(file == graph) << "the file differs";
}

TEST(GhostList, TheOnePassWriterMakesTheGraphWritersBytes) {
  auto mixed = bodyFrames(7);
  mixed[0].Type = "drift";
  mixed[1]._posMark.reset();
  mixed[2].Type = "drift";
  mixed[2]._rotMark.reset();
  mixed[4]._posMark.reset();
  mixed[4]._rotMark.reset();
  mixed[5].Type = std::string(300, 'l');  // a length of two bytes
  auto wheels = wheelFrames(5);
  wheels[0]._posMark1.reset();
  wheels[3]._rotMark1.reset();
  expectGraphWritersBytes(mixed);
  expectGraphWritersBytes(wheels);
  for (int n : {0, 1, 2, 20000}) {
    SCOPED_TRACE(n);
    expectGraphWritersBytes(bodyFrames(n));
    expectGraphWritersBytes(wheelFrames(n));
  }
}

TEST(GhostList, RecordingWithinTheReserveDoesNotReallocate) {
  RecordingBuffer<GhostShot> buffer(100);
  const GhostShot* data = buffer.frames().data();
  for (int i = 0; i < 100; ++i) buffer.record(static_cast<float>(i), glm::vec3(i), glm::identity<glm::quat>());
  EXPECT_EQ(buffer.frames().data(), data);
  buffer.clear();
  EXPECT_EQ(buffer.capacity(), 100u);
  buffer.record(1, glm::vec3(1, 2, 3), quat(0, 1, 0, 0));
  EXPECT_EQ(buffer.frames().data(), data);
  EXPECT_EQ(buffer.frames()[0].posMark(), glm::vec3(1, 2, 3));
  EXPECT_FALSE(buffer.frames()[0].Type.has_value());
}

}  // namespace
}  // namespace game
