/*
 * Turns valid inputs into seed buffers and runs parsers on the seeds and on random mutations of
 * them. Each test builds its seeds and a callback and hands both to one driver, which calls the
 * callback with the untouched seeds first and then with mutants drawn from a single random
 * generator. Most callbacks ignore what the parser returns, because surviving the input is the
 * test; the promo one also checks the values that were accepted. The same generator seed with the
 * same order of input files repeats the same mutants.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/image_decode.h"
#include "engine/platform/assets.h"
#include "engine/platform/localization.h"
#include "game/courses/course_desc.h"
#include "game/ghost/ghost_archive.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/prefabs/vehicle_models.h"
#include "game/promo/cross_promo_descriptor.h"
#include "tools/promo_seeds.h"

// Every reader of outside bytes, fed mutations of real files under the
// sanitizers: any crash, leak or undefined behaviour fails. Bounded for the
// suite; STUNTLINE_FUZZ_EXECS sets the executions per reader for longer runs
// (STUNTLINE_FUZZ_SEED a seed other than the fixed one).
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes readAll(const fs::path& p) {
  // A path that can't be opened gives an empty buffer rather than an error, because the iterator
  // is then at the end from the start.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One generator makes every random choice, so its seed fixes the whole sequence. Adding a draw or
// reordering the cases changes the inputs that follow it.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  Bytes mutate(const Bytes& in, const Bytes& other) {
    Bytes b = in;
    // One to six edits are stacked, since below(6) gives 0 to 5. The count is drawn once, in the
    // loop's initialiser.
    for (int i = 0, n = 1 + static_cast<int>(below(6)); i < n; ++i) step(b, other);
    // Repeated chunks, tokens and splices can make the buffer grow, so the result is cut to 1 MiB
    // to bound the cost of one execution.
    if (b.size() > (1u << 20)) b.resize(1u << 20);
    return b;
  }
  // Uniform over 0 to n - 1. Without the zero case n - 1 would wrap to the largest size_t. The 0
  // it returns is no valid index into an empty buffer, so the steps that index check for emptiness
  // first.
  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  void step(Bytes& b, const Bytes& other) {
    static const char* const kTokens[] = {"0", "-1", "1e39", "-1e308", "2147483648", "null", "true", "[]", "{}",
                                          "\"\"", "\"\\u0000\"", "\"\\ud800\"", "NaN", "\xEF\xBB\xBF", "\xff"};
    switch (below(8)) {
      case 0:
        if (!b.empty()) b[below(b.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:
        if (!b.empty()) b[below(b.size())] = static_cast<uint8_t>(below(256));
        break;
      case 2: {
        const char* t = kTokens[below(std::size(kTokens))];
        // The + 1 allows an insert at the very end, which also makes this step work on an empty
        // buffer.
        b.insert(b.begin() + static_cast<long>(below(b.size() + 1)), t, t + std::strlen(t));
        break;
      }
      case 3:
        if (!b.empty()) {
          const size_t at = below(b.size());
          // The length is at least 1 and never runs past the end: with 100 bytes and at = 90 it is
          // 1 to 10, so at + n is at most 100.
          const size_t n = 1 + below(std::min<size_t>(64, b.size() - at));
          b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        }
        break;
      case 4:
        if (!b.empty()) {
          const size_t at = below(b.size());
          const size_t n = 1 + below(std::min<size_t>(256, b.size() - at));
          // Copied out first, because vector::insert may not take its source range from the vector
          // it is changing.
          Bytes chunk(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
          b.insert(b.begin() + static_cast<long>(below(b.size() + 1)), chunk.begin(), chunk.end());
        }
        break;
      // Truncates to a random length from zero up to the current size; it never grows the buffer.
      case 5: b.resize(below(b.size() + 1)); break;
      case 6:
        if (!other.empty()) {
          // Joins a random head of this buffer to a random tail of the other seed, so the result
          // can switch from one file to another midway.
          b.resize(below(b.size() + 1));
          b.insert(b.end(), other.begin() + static_cast<long>(below(other.size())), other.end());
        }
        break;
      default:
        if (b.size() >= 2) std::swap(b[below(b.size())], b[below(b.size())]);
        break;
    }
  }
  std::mt19937 rng_;
};

long executions() {
  const char* env = std::getenv("STUNTLINE_FUZZ_EXECS");
  // Text that isn't a number reads as 0, and the max turns that, like zero or a negative count,
  // into one execution.
  return env ? std::max(1L, std::atol(env)) : 5000;
}

// Runs `target` on every seed and then on mutations of them.
// `share` scales the executions for readers that go through files.
void fuzz(const char* name, const std::vector<Bytes>& seeds, const std::function<void(const Bytes&)>& target,
          double share = 1.0) {
  // Picking from an empty list would index past its end. The assertion leaves only this function,
  // not the calling test.
  ASSERT_FALSE(seeds.empty()) << name << ": no seeds";
  const char* seedEnv = std::getenv("STUNTLINE_FUZZ_SEED");
  Mutator m(seedEnv ? static_cast<uint32_t>(std::atol(seedEnv)) : 16u);
  sl::log::setQuiet(true);
  const auto t0 = std::chrono::steady_clock::now();
  for (const Bytes& s : seeds) target(s);
  // With the default 5000 and a share of 0.05 this is 250. A small product such as 10 * 0.05 would
  // truncate to 0, so at least one mutant runs.
  const long n = std::max(1L, static_cast<long>(static_cast<double>(executions()) * share));
  for (long i = 0; i < n; ++i) {
    // The two seeds are drawn independently and may be the same one; the second is used only by
    // the splice step.
    const Bytes& a = seeds[m.below(seeds.size())];
    const Bytes& b = seeds[m.below(seeds.size())];
    target(m.mutate(a, b));
  }
  sl::log::setQuiet(false);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("[ fuzz ] %-8s %ld executions in %.1f s\n", name, n, s);
}

std::vector<Bytes> assetSeeds(const std::string& prefix) {
  std::vector<Bytes> out;
  for (const auto& e : fs::recursive_directory_iterator(sl::Assets::root())) {
    const std::string rel = fs::relative(e.path(), sl::Assets::root()).string();
    // rfind with position 0 tests whether the relative path starts with the prefix, so "levels"
    // takes in a whole folder and "vehicles.json" a single file.
    if (e.is_regular_file() && rel.rfind(prefix, 0) == 0) out.push_back(readAll(e.path()));
  }
  return out;
}

nlohmann::json parse(const Bytes& b) {
  // With exceptions off, malformed text comes back as a discarded value, which the callers test
  // for before they go on.
  return nlohmann::json::parse(b.begin(), b.end(), nullptr, /*allow_exceptions=*/false);
}

TEST(ReadersFuzz, GhostFiles) {
  std::vector<Bytes> seeds;
  // The counts cover an empty list, a single shot and longer ones. Each count gives a body seed
  // and a wheel seed, eight in all.
  for (int n : {0, 1, 3, 40}) {
    std::vector<game::GhostShot> body;
    std::vector<game::GhostShot1> wheel;
    for (int i = 0; i < n; ++i) {
      body.emplace_back(16.0f * i, glm::vec3(i, 1, -i), glm::quat(1, 0, 0, 0));
      wheel.emplace_back(16.0f * i, glm::vec3(-i, 0, i), glm::quat(0, 1, 0, 0));
    }
    seeds.emplace_back();
    game::writeGhostList(std::span<const game::GhostShot>(body), seeds.back());
    seeds.emplace_back();
    game::writeGhostList(std::span<const game::GhostShot1>(wheel), seeds.back());
  }
  fuzz("ghost", seeds, [](const Bytes& b) {
    std::vector<game::GhostShot> body;
    std::vector<game::GhostShot1> wheel;
    sl::nrbf::ReadError e;
    // Both element types read the same bytes, so a body list is also offered to the wheel reader
    // and the other way round.
    game::readGhostList(b, body, e);
    game::readGhostList(b, wheel, e);
  });
}

// Seeds from real exports of a short and a longer run; every mutation is
// also read with its whole-file checksum put right, so the fields behind
// the checksum get fuzzed too.
TEST(ReadersFuzz, GhostArchives) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/stuntline-fuzz-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::vector<Bytes> seeds;
  for (int level : {2, 17}) {
    std::vector<game::GhostSetFile> files;
    std::vector<game::GhostShot> body;
    std::vector<game::GhostShot1> wheel;
    for (int i = 0; i < level; ++i) {
      body.emplace_back(16.0f * i, glm::vec3(i, 1, -i), glm::quat(1, 0, 0, 0));
      wheel.emplace_back(16.0f * i, glm::vec3(-i, 0, i), glm::quat(0, 1, 0, 0));
    }
    files.push_back({game::ghostBodyFile(dir, "GhostRally", level), {}});
    game::writeGhostList(std::span<const game::GhostShot>(body), files.back().bytes);
    for (std::string_view w : {"FL", "FR", "RL", "RR"}) {
      files.push_back({game::ghostWheelFile(dir, "GhostRally", w, level), {}});
      game::writeGhostList(std::span<const game::GhostShot1>(wheel), files.back().bytes);
    }
    // The set must be on disk before the export, which is given the folder and the level but not
    // the buffers.
    ASSERT_TRUE(game::writeGhostSet(game::ghostSetManifest(dir, "GhostRally", level), files));
    game::GhostArchive a;
    std::string why;
    ASSERT_TRUE(game::exportGhostArchive(dir, level, "RallyCar", "Fuzz", a, why)) << why;
    seeds.emplace_back();
    game::writeGhostArchive(a, seeds.back());
  }
  // The seeds are held in memory by now, so the folder isn't needed while fuzzing.
  fs::remove_all(dir);
  fuzz("archive", seeds, [](const Bytes& b) {
    game::GhostArchive a;
    std::string why;
    game::readGhostArchive(b, a, why);
    // The last 8 bytes hold the checksum; on a shorter buffer size() - 8 would wrap to a huge
    // number.
    if (b.size() < 8) return;
    Bytes fixed = b;
    // 64-bit FNV-1a over everything before the checksum: xor the byte in, then multiply. The other
    // order would give a different hash.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < fixed.size() - 8; ++i) {
      h ^= fixed[i];
      h *= 1099511628211ull;
    }
    // Stored low byte first: i = 0 writes bits 0 to 7 at size - 8.
    for (int i = 0; i < 8; ++i) fixed[fixed.size() - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
    game::readGhostArchive(fixed, a, why);
  });
}

TEST(ReadersFuzz, CourseFiles) {
  fuzz("course", assetSeeds("levels"), [](const Bytes& b) {
    nlohmann::json j = parse(b);
    std::string error;
    if (!j.is_discarded()) game::parseCourse(j, "fuzz.json", error);
  });
}

TEST(ReadersFuzz, VehicleFiles) {
  fuzz("vehicles", assetSeeds("vehicles.json"), [](const Bytes& b) {
    nlohmann::json j = parse(b);
    std::string error;
    if (!j.is_discarded()) game::parseVehicleModels(j, "fuzz.json", error);
  });
}

TEST(ReadersFuzz, StringTables) {
  // The tables are read from an asset folder of their own: the shipped
  // index and English table, one of them mutated at a time.
  // In memory where there is a tmpfs: rewriting a file on ext4 flushes it
  // at every close, which made the disk, not the reader, the bottleneck.
  std::string tmpl = fs::is_directory("/dev/shm") ? "/dev/shm/stuntline-fuzz-XXXXXX" : "/tmp/stuntline-fuzz-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl.c_str();
  // Kept before the root is switched, both to read the shipped tables and to put the root back at
  // the end.
  const fs::path real = sl::Assets::root();
  fs::create_directories(root / "strings");
  const Bytes index = readAll(real / "strings/languages.json");
  const Bytes english = readAll(real / "strings/en.json");
  auto put = [&](const char* name, const Bytes& b) {
    std::ofstream(root / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  sl::Engine engine(sl::Engine::Options{true, ""});
  sl::Assets::setRoot(root);
  fuzz("strings", {index, english}, [&](const Bytes& b) {
    // The callback isn't told which seed a mutant came from, so it sorts by content: the index's
    // first byte and an even length make it the index, anything else the English table. The other
    // file is written as shipped.
    const bool asIndex = !b.empty() && b.front() == index.front() && b.size() % 2 == 0;
    put("strings/languages.json", asIndex ? b : index);
    put("strings/en.json", asIndex ? english : b);
    sl::Localization& l = sl::Localization::of(engine);
    l.load();
    l.setLanguage("English");
    (void)l.text("settings.graphics");
  }, 0.05);
  // Put back before the folder is deleted, so the root doesn't name a missing folder and later
  // tests in this process read the shipped assets.
  sl::Assets::setRoot(real);
  fs::remove_all(root);
}

TEST(ReadersFuzz, ScriptLines) {
  std::vector<Bytes> seeds;
  for (const char* s : {"frames 120   # advance", "expect label timeText \" 45 Sec\"", "set float K 0.5",
                        "drag 10 10 200 10 0.25", "press \"a \\\"b\\\" c\"", "\xEF\xBB\xBFwait 1"}) {
    seeds.emplace_back(s, s + std::strlen(s));
  }
  fuzz("script", seeds, [](const Bytes& b) {
    app::ScriptRunner::Args args;
    std::string error;
    // Building the string from a range keeps zero bytes inside the line, where a C string would
    // end at the first one.
    app::ScriptRunner::tokenize(std::string(b.begin(), b.end()), args, error);
  });
}

// What the cross-promotion downloads: the descriptor text and the icon and
// still images, each fed to both readers as the network could send either.
TEST(ReadersFuzz, PromoDownloads) {
  std::vector<Bytes> seeds;
  for (auto& [name, bytes] : tools::promoSeeds()) seeds.push_back(std::move(bytes));
  fuzz("promo", seeds, [](const Bytes& b) {
    // A rejected descriptor is a fine outcome; only accepted ones are checked. A failed assertion
    // returns from this callback alone, and the fuzz loop carries on.
    if (auto d = game::promo::parseResponse(std::string(b.begin(), b.end()))) {
      ASSERT_EQ(d->AppsCount, static_cast<int>(d->Items.size()));
      ASSERT_LE(d->AppsCount, game::promo::kMaxApps);
    }
    sl::media::ImageLimits limits;
    limits.maxSide = 2048;
    if (auto px = sl::media::decodeImage(std::span<const uint8_t>(b.data(), b.size()), nullptr, limits)) {
      ASSERT_GT(px->width, 0);
      ASSERT_GT(px->height, 0);
      ASSERT_LE(std::max(px->width, px->height), limits.maxSide);
      // Four bytes a pixel, so 3 x 2 pixels need 24. Casting the width first makes the whole
      // product size_t, not int.
      ASSERT_EQ(px->rgba.size(), static_cast<size_t>(px->width) * px->height * 4);
    }
  });
}

}  // namespace
