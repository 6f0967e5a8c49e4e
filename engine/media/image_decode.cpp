/*
 * Turns PNG or JPEG bytes into tightly packed RGBA pixels, and such pixels back into files.
 * Decoding checks the byte count, the signature, the size in the header and, for PNG, the chunk
 * layout before SDL_image sees anything, so a refused image costs no decoding. The two header
 * parsers read the bytes by hand and test each length before relying on it. Encoding goes through
 * a temporary file that is read back into memory.
 */
#include "engine/media/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sl::media {

namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool pngSize(std::span<const uint8_t> b, int& w, int& h) {
  // Signature, then the IHDR chunk must come first.
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
  // Eight signature bytes, the chunk length and its type come before the IHDR data, so the width
  // is at 16 to 19 and the height at 20 to 23; hence the minimum of 24 bytes.
  const uint32_t pw = be32(b.data() + 16), ph = be32(b.data() + 20);
  // A larger value would not fit the int it is cast to.
  if (pw > 0x7fffffffu || ph > 0x7fffffffu) return false;
  w = static_cast<int>(pw);
  h = static_cast<int>(ph);
  return true;
}

// Every chunk must lie inside the bytes, up to IEND. The decoder's reader
// does not stop at the end of a buffer, so a chunk claiming gigabytes would
// keep it checksumming nothing for minutes.
bool pngChunksWhole(std::span<const uint8_t> b) {
  // Starts behind the signature. A chunk is length, type, data and checksum: 12 bytes besides its
  // data.
  size_t i = 8;
  while (i + 12 <= b.size()) {
    const uint32_t len = be32(b.data() + i);
    // The loop condition keeps the subtraction from wrapping. With 100 bytes and i at 33, a chunk
    // may claim at most 55 bytes of data.
    if (len > 0x7fffffffu || len > b.size() - i - 12) return false;
    const bool end = std::memcmp(b.data() + i + 4, "IEND", 4) == 0;
    i += 12 + len;
    if (end) return true;
  }
  return false;
}

bool jpegSize(std::span<const uint8_t> b, int& w, int& h) {
  // Skips the start marker, then goes from segment to segment until a frame header gives the size.
  size_t i = 2;
  while (i + 1 < b.size()) {
    if (b[i] != 0xFF) return false;
    uint8_t m = b[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;  // no length
    if (m == 0xD9 || m == 0xDA) return false;              // no frame header before the data
    if (i + 2 > b.size()) return false;
    const size_t len = be16(b.data() + i);
    // The length counts its own two bytes, so less than 2 is impossible, and adding it to i lands
    // on the next marker.
    if (len < 2 || i + len > b.size()) return false;
    // C4, C8 and CC fall inside the range but do not start a frame.
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      // Length (2), sample precision (1), height (2) and width (2) make the 7 bytes read here.
      if (len < 7) return false;
      h = be16(b.data() + i + 3);
      w = be16(b.data() + i + 5);
      return true;
    }
    i += len;
  }
  return false;
}

}  // namespace

ImageFormat sniffImage(std::span<const uint8_t> b) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin())) return ImageFormat::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

bool imageHeaderSize(std::span<const uint8_t> bytes, int& width, int& height) {
  switch (sniffImage(bytes)) {
    case ImageFormat::Png: return pngSize(bytes, width, height);
    case ImageFormat::Jpeg: return jpegSize(bytes, width, height);
    default: return false;
  }
}

std::optional<Pixels> decodeImage(std::span<const uint8_t> bytes, std::string* why, const ImageLimits& limits) {
  auto fail = [&](std::string reason) -> std::optional<Pixels> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no bytes");
  if (bytes.size() > limits.maxBytes) return fail("image larger than " + std::to_string(limits.maxBytes) + " bytes");
  const ImageFormat format = sniffImage(bytes);
  if (format == ImageFormat::Unknown) return fail("neither PNG nor JPEG");
  int w = 0, h = 0;
  if (!imageHeaderSize(bytes, w, h)) return fail("image header is damaged");
  // The product is taken in long long, as two large sides could overflow int. With the default
  // limits 4096x4096 just passes.
  auto tooBig = [&](int width, int height) {
    return width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
           static_cast<long long>(width) * height > limits.maxPixels;
  };
  if (tooBig(w, h)) return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of bounds");
  if (format == ImageFormat::Png && !pngChunksWhole(bytes)) return fail("image is cut short or damaged");

  // The stream reads the caller's bytes in place; the 1 given to the loader makes it close the
  // stream, on failure too.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail("cannot read the bytes");
  // Only the decoder of the sniffed format, never SDL_image's guesswork.
  SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, format == ImageFormat::Png ? "PNG" : "JPG");
  if (!s) return fail(std::string("decoder: ") + IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return fail("cannot convert the image");
  // The first check trusted our own header parser; this one measures what the decoder really
  // produced.
  if (tooBig(rgba->w, rgba->h)) {
    SDL_FreeSurface(rgba);
    return fail("decoded size is out of bounds");
  }
  Pixels p;
  p.width = rgba->w;
  p.height = rgba->h;
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    // A surface row may be padded, so the source steps by pitch while the target steps by width *
    // 4.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
    std::copy_n(row, static_cast<size_t>(p.width) * 4, p.rgba.begin() + static_cast<ptrdiff_t>(y) * p.width * 4);
  }
  SDL_FreeSurface(rgba);
  return p;
}

namespace {

std::vector<uint8_t> encode(const Pixels& p, bool png, int quality) {
  std::vector<uint8_t> out;
  // The encoder reads width * 4 bytes for each row, so a buffer of another size is refused first.
  if (p.empty() || p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4) return out;
  // The surface borrows the pixels without copying them; p must outlive it.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.rgba.data()), p.width, p.height, 32,
                                                      p.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return out;
  FILE* file = std::tmpfile();
  // SDL_TRUE passes the file to the stream, which closes it; only when no stream was made is it
  // still ours to close.
  SDL_RWops* rw = file ? SDL_RWFromFP(file, SDL_TRUE) : nullptr;
  if (file && !rw) std::fclose(file);
  if (rw) {
    const int rc = png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, quality);
    if (rc == 0) {
      // After writing, the position is the length of the encoded image.
      const Sint64 n = SDL_RWtell(rw);
      SDL_RWseek(rw, 0, RW_SEEK_SET);
      out.resize(static_cast<size_t>(std::max<Sint64>(n, 0)));
      if (!out.empty() && SDL_RWread(rw, out.data(), 1, out.size()) != out.size()) out.clear();
    }
    SDL_RWclose(rw);
  }
  SDL_FreeSurface(s);
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const Pixels& pixels) { return encode(pixels, true, 0); }
std::vector<uint8_t> encodeJpeg(const Pixels& pixels, int quality) { return encode(pixels, false, quality); }

}  // namespace sl::media
