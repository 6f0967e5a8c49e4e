#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/media/live_picture.h"

namespace sl::media {

// Bounds for images that come from outside (downloads, the cache).
struct ImageLimits {
  size_t maxBytes = 4u << 20;
  int maxSide = 4096;
  long long maxPixels = 4096LL * 4096LL;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// The format by its signature, and the size its header claims, read
// without decoding; false when the header is not whole.
ImageFormat sniffImage(std::span<const uint8_t> bytes);
bool imageHeaderSize(std::span<const uint8_t> bytes, int& width, int& height);

// PNG or JPEG bytes to RGBA. Anything else, a header beyond the limits or a
// decoder failure gives none, with the reason in `why`.
std::optional<Pixels> decodeImage(std::span<const uint8_t> bytes, std::string* why = nullptr,
                                  const ImageLimits& limits = {});

// Encoders for our own pictures (test fixtures, fuzz seeds); empty on failure.
std::vector<uint8_t> encodePng(const Pixels& pixels);
std::vector<uint8_t> encodeJpeg(const Pixels& pixels, int quality = 90);

}  // namespace sl::media
