// Fuzz target for the ghost file reader. Built by default as a corpus
// runner: every file of the corpus folder, then random mutations of them
// with a fixed seed. With clang and -DSTUNTLINE_LIBFUZZER (and
// -fsanitize=fuzzer) it is a libFuzzer target instead.
//   ghost_fuzz --write-seeds DIR           writes seed ghost files
//   ghost_fuzz CORPUS_DIR [ITERATIONS] [SEED]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/serial/nrbf_reader.h"
#include "game/ghost/ghost_list.h"

namespace {

// A list that reads must write and read back to the same frames.
template <class Shot>
void checkRoundTrip(std::span<const uint8_t> bytes) {
  std::vector<Shot> first, second;
  sl::nrbf::ReadError error;
  // Refusing the input is a normal result, since mutated files may be malformed; only an accepted
  // list goes on to the comparison.
  if (!game::readGhostList(bytes, first, error)) return;
  std::vector<uint8_t> again;
  game::writeGhostList(std::span<const Shot>(first), again);
  if (!game::readGhostList(again, second, error) || second != first) {
    std::fprintf(stderr, "round trip differs after a successful read\n");
    std::abort();
  }
}

}  // namespace

// Runs one input through the graph reader and both list readers. A finding is signalled by abort,
// which ends the process; a refused input returns 0 just like an accepted one. libFuzzer looks for
// this name with C linkage, and the corpus runner calls the same function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  auto r = sl::nrbf::readGraph(bytes);
  // An error offset may equal size, pointing just behind the last byte, but may not lie beyond it.
  if (!r.ok && r.error.offset > size) std::abort();
  checkRoundTrip<game::GhostShot>(bytes);
  checkRoundTrip<game::GhostShot1>(bytes);
  return 0;
}

#ifndef STUNTLINE_LIBFUZZER

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "game/ghost/ghost_file.h"

namespace {

namespace fs = std::filesystem;

glm::quat quat(float w, float x, float y, float z) {
  glm::quat q;
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

int writeSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  for (int n : {0, 1, 2, 7, 40}) {
    std::vector<game::GhostShot> body;
    std::vector<game::GhostShot1> wheel;
    for (int i = 0; i < n; ++i) {
      float f = static_cast<float>(i);
      body.emplace_back(16.7f * f, glm::vec3(f, 2, -f), quat(1, 0, f, 0));
      wheel.emplace_back(f, glm::vec3(-f, 0, f), quat(0, 1, 0, f));
      // Varies some frames so that the seeds also hold set strings and cleared marks. With n = 7,
      // Type is set in frames 1 and 4, _posMark is cleared in 2 and 6, and _rotMark1 in 3; with n
      // = 0 or 1 nothing varies.
      if (i % 3 == 1) body.back().Type = std::to_string(i);
      if (i % 4 == 2) body.back()._posMark.reset();
      if (i % 5 == 3) wheel.back()._rotMark1.reset();
    }
    std::vector<uint8_t> bytes;
    game::writeGhostList(std::span<const game::GhostShot>(body), bytes);
    std::ofstream(dir / ("body" + std::to_string(n)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    game::writeGhostList(std::span<const game::GhostShot1>(wheel), bytes);
    std::ofstream(dir / ("wheel" + std::to_string(n)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}

// Makes damaged copies of corpus files. Its choices all come from rng_, so the same seed and the
// same sequence of calls give the same output with the same standard library.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  std::vector<uint8_t> mutate(const std::vector<uint8_t>& in, const std::vector<uint8_t>& other) {
    std::vector<uint8_t> b = in;
    int rounds = 1 + static_cast<int>(below(8));
    for (int i = 0; i < rounds; ++i) step(b, other);
    if (b.size() > (1u << 20)) b.resize(1u << 20);
    return b;
  }

 private:
  // Gives a number from 0 to n - 1. For n = 0 the subtraction would wrap round, so it returns 0,
  // which is no valid index into an empty buffer; hence the size checks in step.
  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  void step(std::vector<uint8_t>& b, const std::vector<uint8_t>& other) {
    static const int32_t kInts[] = {0, 1, -1, 2, 3, 4, 5, 0x7F, 0x80, 0xFF, 0x100, 0x7FFFFFFF,
                                    static_cast<int32_t>(0x80000000), 65536, 1000000};
    static const uint8_t kBytes[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0x7F, 0x80, 0xFF};
    switch (below(9)) {
      case 0:
        if (!b.empty()) b[below(b.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:
        if (!b.empty()) b[below(b.size())] = kBytes[below(sizeof kBytes)];
        break;
      case 2:
        // With 10 bytes the start is 0 to 6, so the four bytes written end at byte 9 at the
        // latest.
        if (b.size() >= 4) {
          int32_t v = kInts[below(std::size(kInts))];
          // Added as unsigned because 0x7FFFFFFF plus even 1 would overflow a signed int, which is
          // undefined.
          if (below(2)) v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(below(64)));
          std::memcpy(b.data() + below(b.size() - 3), &v, 4);
        }
        break;
      case 3: b.insert(b.begin() + static_cast<long>(below(b.size() + 1)), static_cast<uint8_t>(below(256))); break;
      case 4:
        if (!b.empty()) {
          size_t at = below(b.size());
          size_t n = 1 + below(std::min<size_t>(32, b.size() - at));
          b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        }
        break;
      case 5:
        if (!b.empty()) {
          size_t at = below(b.size());
          size_t n = 1 + below(std::min<size_t>(64, b.size() - at));
          // Copied out first, because vector::insert must not be given a range from the vector
          // itself.
          std::vector<uint8_t> chunk(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
          b.insert(b.begin() + static_cast<long>(below(b.size() + 1)), chunk.begin(), chunk.end());
        }
        break;
      case 6: b.resize(below(b.size() + 1)); break;
      case 7:
        if (!other.empty()) {
          // Joins the start of b to the tail of other. cut may be 0 or the full size, while from
          // stays below other.size(), so at least one byte is added.
          size_t cut = below(b.size() + 1);
          size_t from = below(other.size());
          b.resize(cut);
          b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
        }
        break;
      default:
        if (b.size() >= 2) std::swap(b[below(b.size())], b[below(b.size())]);
        break;
    }
  }

  std::mt19937 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") return writeSeeds(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: ghost_fuzz --write-seeds DIR | ghost_fuzz CORPUS_DIR [ITERATIONS] [SEED]\n");
    return 2;
  }
  const long iterations = argc > 2 ? std::atol(argv[2]) : 100000;
  const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::atol(argv[3])) : 1;
  std::vector<std::vector<uint8_t>> corpus;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    std::vector<uint8_t> bytes;
    std::string why;
    if (game::readFileCapped(entry.path(), game::kGhostFileCap, bytes, why)) corpus.push_back(std::move(bytes));
  }
  // Also keeps the modulo by corpus.size() below from dividing by zero.
  if (corpus.empty()) {
    std::fprintf(stderr, "ghost_fuzz: no files in %s\n", argv[1]);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  long accepted = 0;
  std::map<std::string, long> reasons;
  // Runs the checks first, then reads the input again only to count acceptances and refusals for
  // the final report.
  auto feed = [&](const std::vector<uint8_t>& b) {
    LLVMFuzzerTestOneInput(b.data(), b.size());
    std::vector<game::GhostShot> body;
    std::vector<game::GhostShot1> wheel;
    sl::nrbf::ReadError e;
    if (game::readGhostList(b, body, e) || game::readGhostList(b, wheel, e)) {
      ++accepted;
    } else {
      // Cut at the first digit so that messages differing only in their numbers share one count;
      // without a digit, npos keeps the whole text.
      std::string reason = e.reason.substr(0, e.reason.find_first_of("0123456789"));
      ++reasons[reason];
    }
  };
  for (const auto& b : corpus) feed(b);
  Mutator mutator(seed);
  // Files are chosen with a separate generator, so the number of draws the mutator makes does not
  // shift which files are picked.
  std::mt19937 pick(seed);
  for (long i = 0; i < iterations; ++i) {
    const auto& a = corpus[pick() % corpus.size()];
    const auto& other = corpus[pick() % corpus.size()];
    feed(mutator.mutate(a, other));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("executions %ld (%zu corpus files + %ld mutations) in %.1f s, %ld read as ghost lists\n",
              static_cast<long>(corpus.size()) + iterations, corpus.size(), iterations, seconds, accepted);
  std::vector<std::pair<long, std::string>> byCount;
  // The count goes first in the pair so that the reverse sort puts the commonest reason on top.
  for (auto& [r, n] : reasons) byCount.push_back({n, r});
  std::sort(byCount.rbegin(), byCount.rend());
  for (auto& [n, r] : byCount) std::printf("%9ld  %s\n", n, r.c_str());
  return 0;
}

#endif
