#include "engine/store/pref_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "store/store_test_dir.h"

namespace sl {
namespace {

using Value = PrefStore::Value;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Reads key the way a reader of its type would, default 0.
Value readAs(const PrefStore& store, std::string_view key, PrefType type) {
  switch (type) {
    case PrefType::Int: return store.getInt(key);
    case PrefType::Float: return store.getFloat(key);
    case PrefType::String: return store.getString(key);
  }
  return {};
}

void write(PrefStore& store, std::string_view key, const Value& v) {
  if (auto* i = std::get_if<int32_t>(&v)) store.setInt(key, *i);
  if (auto* f = std::get_if<float>(&v)) store.setFloat(key, *f);
  if (auto* s = std::get_if<std::string>(&v)) store.setString(key, *s);
}

void expectSame(const Value& expected, const Value& actual, std::string_view key) {
  ASSERT_EQ(expected.index(), actual.index()) << key;
  if (auto* f = std::get_if<float>(&expected)) {
    EXPECT_EQ(bits(*f), bits(std::get<float>(actual))) << key;
  } else {
    EXPECT_EQ(expected, actual) << key;
  }
}

TEST(PrefStore, MissingKeysAndTypeReplacement) {
  struct Case {
    const char* name;
    std::optional<Value> first, second;  // writes, in order
    int32_t intRead;
    float floatRead;
    std::string stringRead;
    std::optional<PrefType> type;
  };
  const Case cases[] = {
      {"missing", {}, {}, 0, 0.0f, "", std::nullopt},
      {"int", Value{7}, {}, 7, 0.0f, "", PrefType::Int},
      {"float", Value{2.5f}, {}, 0, 2.5f, "", PrefType::Float},
      {"string", Value{std::string("Yes")}, {}, 0, 0.0f, "Yes", PrefType::String},
      {"int then string", Value{1}, Value{std::string("NotGame")}, 0, 0.0f, "NotGame", PrefType::String},
      {"string then int", Value{std::string("NotGame")}, Value{1}, 1, 0.0f, "", PrefType::Int},
      {"float then int", Value{0.5f}, Value{3}, 3, 0.0f, "", PrefType::Int},
      {"int then float", Value{3}, Value{0.5f}, 0, 0.5f, "", PrefType::Float},
      {"int overwritten", Value{3}, Value{-4}, -4, 0.0f, "", PrefType::Int},
  };
  for (bool inMemory : {true, false}) {
    StoreTestDir dir;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inMemory ? " in memory" : " on file"));
      auto check = [&](const PrefStore& store) {
        EXPECT_EQ(store.getInt(c.name), c.intRead);
        EXPECT_EQ(store.getFloat(c.name), c.floatRead);
        EXPECT_EQ(store.getString(c.name), c.stringRead);
        EXPECT_EQ(store.typeOf(c.name), c.type);
        EXPECT_EQ(store.hasKey(c.name), c.type.has_value());
        // A reader's default applies only where the key holds no value of its type.
        bool isInt = c.type == PrefType::Int, isFloat = c.type == PrefType::Float, isString = c.type == PrefType::String;
        EXPECT_EQ(store.getInt(c.name, 99), isInt ? c.intRead : 99);
        EXPECT_EQ(store.getFloat(c.name, 9.5f), isFloat ? c.floatRead : 9.5f);
        EXPECT_EQ(store.getString(c.name, "def"), isString ? c.stringRead : "def");
      };
      PrefStore store;
      if (inMemory) {
        store.openInMemory();
      } else {
        ASSERT_TRUE(store.open(dir.path(std::string(c.name) + ".db")));
      }
      if (c.first) write(store, c.name, *c.first);
      if (c.second) write(store, c.name, *c.second);
      check(store);
      if (inMemory) continue;
      // The type survives a reload too.
      store.commitFrame();
      store.close();
      ASSERT_TRUE(store.open(dir.path(std::string(c.name) + ".db")));
      check(store);
    }
  }
}

TEST(PrefStore, ReloadKeepsEveryValueBitForBit) {
  float nanWithPayload = std::bit_cast<float>(0x7fc12345u);
  const std::pair<std::string, Value> entries[] = {
      {"IntMin", std::numeric_limits<int32_t>::min()},
      {"IntMax", std::numeric_limits<int32_t>::max()},
      {"Minus", -1},
      {"Zero", 0},
      {"Tenth", 0.1f},
      {"NegZero", -0.0f},
      {"Denormal", std::numeric_limits<float>::denorm_min()},
      {"FloatMax", std::numeric_limits<float>::max()},
      {"Inf", std::numeric_limits<float>::infinity()},
      {"NaN", nanWithPayload},
      {"Time", 47.6f},
      {"Empty", std::string()},
      {"Quote", std::string("it's \"fine\"")},
      {"Nul", std::string("a\0b", 3)},
      {"NotUtf8", std::string("\xff\xfe\x80")},
      {"Long", std::string(100000, 'x')},
  };
  StoreTestDir dir;
  {
    PrefStore store;
    ASSERT_TRUE(store.open(dir.path()));
    for (const auto& [key, value] : entries) write(store, key, value);
    ASSERT_TRUE(store.commitFrame());
  }
  PrefStore store;
  auto result = store.open(dir.path());
  ASSERT_TRUE(result);
  EXPECT_FALSE(result.created);
  EXPECT_EQ(store.size(), std::size(entries));
  for (const auto& [key, value] : entries) {
    ASSERT_TRUE(store.typeOf(key)) << key;
    expectSame(value, readAs(store, key, *store.typeOf(key)), key);
  }
}

TEST(PrefStore, KeysAreOpaqueBytes) {
  const std::string keys[] = {
      "",
      "Level",
      "level",  // case-sensitive: a different key
      "Car2Color5",
      "O'Brien",
      "\"quoted\"",
      "x'); DROP TABLE prefs; --",
      "%_* LIKE",
      "ключ",
      "レベル",
      "🚗💨",
      std::string("nul\0inside", 10),
      std::string(5000, 'k'),
  };
  StoreTestDir dir;
  {
    PrefStore store;
    ASSERT_TRUE(store.open(dir.path()));
    int n = 0;
    for (const std::string& key : keys) store.setInt(key, ++n);
    ASSERT_TRUE(store.commitFrame());
  }
  PrefStore store;
  ASSERT_TRUE(store.open(dir.path()));
  EXPECT_EQ(store.size(), std::size(keys));
  int n = 0;
  for (const std::string& key : keys) EXPECT_EQ(store.getInt(key), ++n) << key;
  EXPECT_FALSE(store.hasKey("nul"));
}

// A second, read-only connection sees exactly what is in the file.
int32_t onDisk(const std::string& path, std::string_view key) {
  PrefStore reader;
  if (!reader.open(path, PrefStore::Access::ReadOnly)) return -999;
  return reader.getInt(key, -1);
}

TEST(PrefStore, WritesReachTheFileOnlyAtTheFrameCommit) {
  StoreTestDir dir;
  PrefStore store;
  ASSERT_TRUE(store.open(dir.path()));

  store.setInt("Earning", 100);
  EXPECT_EQ(store.getInt("Earning"), 100);  // visible at once
  EXPECT_EQ(onDisk(dir.path(), "Earning"), -1);
  ASSERT_TRUE(store.commitFrame());
  EXPECT_EQ(onDisk(dir.path(), "Earning"), 100);

  // Many writes to one key in a frame are one row write.
  for (int i = 0; i < 1000; ++i) store.setInt("Earning", i);
  store.setInt("Level", 3);
  EXPECT_EQ(store.pendingCount(), 2u);
  ASSERT_TRUE(store.commitFrame());
  EXPECT_EQ(store.pendingCount(), 0u);
  EXPECT_EQ(onDisk(dir.path(), "Earning"), 999);

  // A delete in the same frame as a write wins, and the reverse.
  store.setInt("Gone", 1);
  store.deleteKey("Gone");
  store.deleteKey("Level");
  store.setInt("Level", 4);
  ASSERT_TRUE(store.commitFrame());
  EXPECT_EQ(onDisk(dir.path(), "Gone"), -1);
  EXPECT_EQ(onDisk(dir.path(), "Level"), 4);

  // deleteAll then a write in the same frame: only the new key remains.
  store.deleteAll();
  EXPECT_FALSE(store.hasKey("Earning"));
  store.setInt("Fresh", 1);
  ASSERT_TRUE(store.commitFrame());
  PrefStore reader;
  ASSERT_TRUE(reader.open(dir.path(), PrefStore::Access::ReadOnly));
  EXPECT_EQ(reader.size(), 1u);
  EXPECT_EQ(reader.getInt("Fresh"), 1);
}

TEST(PrefStore, FlushPutsEverythingIntoTheMainFile) {
  StoreTestDir dir;
  PrefStore store;
  ASSERT_TRUE(store.open(dir.path()));
  store.setInt("Earning", 635);
  store.setString("playerName", "Ana");
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(store.pendingCount(), 0u);

  // The main file alone, without its write-ahead log, already holds them: the
  // data went through a synced checkpoint.
  std::string copy = dir.path("copy.db");
  std::filesystem::copy_file(dir.path(), copy);
  PrefStore reader;
  ASSERT_TRUE(reader.open(copy, PrefStore::Access::ReadOnly));
  EXPECT_EQ(reader.getInt("Earning"), 635);
  EXPECT_EQ(reader.getString("playerName"), "Ana");
}


// A checkpoint on its own thread: the frames meanwhile keep their writes
// queued, lose none of them, and the backup is the checkpointed file.
TEST(PrefStore, BackgroundCheckpointsKeepTheFramesWritesForLater) {
  StoreTestDir dir;
  {
    PrefStore store;
    ASSERT_TRUE(store.open(dir.path()));
    store.setBackgroundCheckpoints(true);
    store.setInt("Level", 3);
    store.requestCheckpoint();
    ASSERT_TRUE(store.commitFrame());
    int frames = 0;
    for (; store.checkpointing(); ++frames) {
      store.setInt("Frame", frames);
      ASSERT_TRUE(store.commitFrame());
      if (store.checkpointing()) {
        EXPECT_GT(store.pendingCount(), 0u);
      }
    }
    store.waitForCheckpoint();
    ASSERT_TRUE(store.commitFrame());
    EXPECT_EQ(store.pendingCount(), 0u);
    store.setInt("Earning", 635);
    ASSERT_TRUE(store.commitFrame());
    // The backup holds what the checkpoint saw, as a whole store.
    PrefStore backup;
    ASSERT_TRUE(backup.open(PrefStore::backupPath(dir.path()), PrefStore::Access::ReadOnly));
    EXPECT_EQ(backup.getInt("Level"), 3);
    EXPECT_FALSE(backup.hasKey("Earning"));
    // A second request while the first one's thread may still run.
    store.requestCheckpoint();
    ASSERT_TRUE(store.commitFrame());
    store.requestCheckpoint();
    store.setInt("Earning", 700);
    ASSERT_TRUE(store.commitFrame());
  }  // closing waits for it
  PrefStore reader;
  ASSERT_TRUE(reader.open(dir.path()));
  EXPECT_EQ(reader.getInt("Level"), 3);
  EXPECT_EQ(reader.getInt("Earning"), 700);
}
TEST(PrefStore, TheLogStaysBoundedWhenFramesComeBackToBack) {
  // About 20 MB of frames with no pause between them for the background
  // checkpoint; the log must still start over.
  StoreTestDir dir;
  PrefStore store;
  ASSERT_TRUE(store.open(dir.path()));
  std::string big(20000, 'g');
  for (int frame = 1; frame <= 800; ++frame) {
    // GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
    // a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int k = 0; k < 20; ++k) store.setInt("K" + std::to_string(k), frame);
#pragma GCC diagnostic pop
    store.setString("Big", big + std::to_string(frame));
    ASSERT_TRUE(store.commitFrame());
  }
  EXPECT_LT(std::filesystem::file_size(dir.path() + "-wal"), 12u << 20);
  store.close();
  ASSERT_TRUE(store.open(dir.path()));
  EXPECT_EQ(store.getInt("K19"), 800);
  EXPECT_EQ(store.getString("Big"), big + "800");
}

TEST(PrefStore, JsonDump) {
  PrefStore store;
  store.openInMemory();
  store.setInt("Earning", 635);
  store.setFloat("TimeInMission3", 47.6f);
  store.setFloat("ClickChange", 1.0f);
  store.setFloat("MusicChange", 0.5f);
  store.setFloat("Bad", std::numeric_limits<float>::quiet_NaN());
  store.setString("IsFreeCash", "Yes");
  store.setString("Odd", "\xff");
  EXPECT_EQ(store.toJson(-1),
            R"({"Bad":null,"ClickChange":1.0,"Earning":635,"IsFreeCash":"Yes","MusicChange":0.5,)"
            "\"Odd\":\"\xEF\xBF\xBD\",\"TimeInMission3\":47.6}");
}

}  // namespace
}  // namespace sl
