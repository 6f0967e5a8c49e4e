// Fuzz target for what the cross-promotion reads from the network: the
// descriptor text and the downloaded icon and still images. Built by
// default as a corpus runner: every file of the corpus folder, then random
// mutations of them with a fixed seed. With clang and -DSTUNTLINE_LIBFUZZER
// (and -fsanitize=fuzzer) it is a libFuzzer target instead.
//   promo_fuzz --write-seeds DIR           writes seed descriptors and images
//   promo_fuzz CORPUS_DIR [ITERATIONS] [SEED]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/core/log.h"
#include "engine/media/image_decode.h"
#include "game/promo/cross_promo_descriptor.h"
#include "tools/promo_seeds.h"

// Hands the same bytes to the descriptor parser and to the image decoder, and aborts if an
// accepted result breaks the rules checked here; a refusal by either is a normal outcome. Logging
// is silenced before both. It is libFuzzer's entry point, and in the corpus runner main calls it
// directly, for each corpus file and then for each mutation.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sl::log::setQuiet(true);
  std::span<const uint8_t> bytes(data, size);
  if (auto d = game::promo::parseResponse(std::string(bytes.begin(), bytes.end()))) {
    if (d->AppsCount != static_cast<int>(d->Items.size()) || d->AppsCount > game::promo::kMaxApps) std::abort();
  }
  sl::media::ImageLimits limits;
  limits.maxSide = 2048;
  if (auto p = sl::media::decodeImage(bytes, nullptr, limits)) {
    // Pixels take four bytes each, so a 33 by 5 image must hold 660 bytes. The cast comes first so
    // that the product is computed in size_t, not int.
    if (p->width <= 0 || p->height <= 0 || p->width > limits.maxSide || p->height > limits.maxSide ||
        p->rgba.size() != static_cast<size_t>(p->width) * p->height * 4) {
      std::abort();
    }
  }
  return 0;
}

#ifndef STUNTLINE_LIBFUZZER

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>


namespace {

namespace fs = std::filesystem;

void save(const fs::path& file, const std::vector<uint8_t>& b) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int writeSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : tools::promoSeeds()) save(dir / name, bytes);
  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}

// Bit flips, byte and text splices, cuts and copies; images keep their
// header often enough to reach the decoders.
std::vector<uint8_t> mutate(std::vector<uint8_t> b, const std::vector<uint8_t>& other, std::mt19937& rng) {
  // Returns 0 for n = 0, where n - 1 would wrap round; the cases that index a buffer therefore
  // check its size first.
  auto below = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  static const std::string kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "\\u0000", "-1", "1e400", "null", "true",
                                        "\"Version\"", "\"AppsList-Android\"", "\"Id\"", "[[[[[[[[", "\xff\xd8\xff"};
  const int rounds = 1 + static_cast<int>(below(6));
  for (int r = 0; r < rounds; ++r) {
    switch (below(7)) {
      case 0:
        if (!b.empty()) b[below(b.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:
        if (!b.empty()) b[below(b.size())] = static_cast<uint8_t>(below(256));
        break;
      case 2: {
        const std::string& t = kTokens[below(std::size(kTokens))];
        b.insert(b.begin() + static_cast<long>(below(b.size() + 1)), t.begin(), t.end());
        break;
      }
      case 3:
        if (!b.empty()) {
          size_t at = below(b.size());
          // With 10 bytes and at = 8, below(2) gives 0 or 1, so the range ends at 9 or 10 and one
          // or two bytes go.
          b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 1 + below(std::min<size_t>(32, b.size() - at))));
        }
        break;
      case 4: b.resize(below(b.size() + 1)); break;
      case 5:
        if (!other.empty()) {
          b.resize(below(b.size() + 1));
          b.insert(b.end(), other.begin() + static_cast<long>(below(other.size())), other.end());
        }
        break;
      default:
        if (b.size() >= 4) {
          // Overwrites four bytes with all ones or a number under 70000, highest byte first as PNG
          // stores its integers: 300 becomes 00 00 01 2C.
          const uint32_t v = below(2) ? 0xFFFFFFFFu : static_cast<uint32_t>(below(70000));
          size_t at = below(b.size() - 3);
          for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
        break;
    }
  }
  // Capped once after all rounds, since tokens and spliced tails can lengthen the data.
  if (b.size() > (1u << 20)) b.resize(1u << 20);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") return writeSeeds(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: promo_fuzz --write-seeds DIR | promo_fuzz CORPUS_DIR [ITERATIONS] [SEED]\n");
    return 2;
  }
  const long iterations = argc > 2 ? std::atol(argv[2]) : 20000;
  // One generator serves both the choice of files and the mutations, so reaching a given mutation
  // again means repeating the draws before it.
  std::mt19937 rng(argc > 3 ? static_cast<uint32_t>(std::atol(argv[3])) : 1u);
  std::vector<std::vector<uint8_t>> corpus;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    // The size is asked for only once the entry is known to be a regular file; files over 4 MiB
    // are left out.
    if (!entry.is_regular_file() || entry.file_size() > (4u << 20)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // An empty corpus has to stop here, because the loop below takes a modulo by its size.
  if (corpus.empty()) {
    std::fprintf(stderr, "promo_fuzz: no files in %s\n", argv[1]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& b : corpus) LLVMFuzzerTestOneInput(b.data(), b.size());
  for (long i = 0; i < iterations; ++i) {
    auto b = mutate(corpus[rng() % corpus.size()], corpus[rng() % corpus.size()], rng);
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("executions %ld (%zu corpus files + %ld mutations) in %.1f s\n", static_cast<long>(corpus.size()) + iterations,
              corpus.size(), iterations, s);
  return 0;
}

#endif
