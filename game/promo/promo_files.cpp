/*
 * Reads, writes and decodes the promotion's cache files for all the handlers. Failures come back
 * as false or null and not as exceptions, and a file is replaced only by a completely written one.
 * Pictures go from file to bytes to pixels to sprite, and a null at one step is passed on by the
 * next.
 */
#include "game/promo/promo_files.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/image_decode.h"

namespace game::promo {

namespace fs = std::filesystem;

// Without a current engine there is no data folder to ask for, so the name stays relative to the
// working directory.
fs::path dataFile(const std::string& name) {
  if (!sl::Engine::hasCurrent()) return fs::path(name);
  return sl::Engine::current().platform().dataDir() / name;
}

fs::path indexedFile(const std::string& prefix, int index, const std::string& extension) {
  return dataFile(prefix + std::to_string(index) + extension);
}

// A file of exactly `cap` bytes is accepted and an empty one reads as success with no bytes. On
// failure `out` is left empty.
bool readFile(const fs::path& path, size_t cap, std::vector<uint8_t>& out) {
  out.clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto size = fs::file_size(path, ec);
  if (ec || size > cap) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A short read counts as failure, so callers never get part of a file.
  if (static_cast<size_t>(in.gcount()) != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

bool writeFile(const fs::path& path, const void* data, size_t size) {
  fs::path tmp = path;
  // Appended to the name, not as a new path part, so the temporary file sits beside the target and
  // the rename stays within one folder.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      sl::log::error("SelfCrossPromo: cannot write " + path.filename().string());
      return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing brings out late errors, such as a full disk, while the old file is still untouched.
    out.flush();
    if (!out) {
      sl::log::error("SelfCrossPromo: cannot write " + path.filename().string());
      out.close();
      removeFile(tmp);
      return false;
    }
  }
  // The block above has closed the stream by now, so the whole content is handed over before the
  // rename.
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    sl::log::error("SelfCrossPromo: cannot write " + path.filename().string() + ": " + ec.message());
    removeFile(tmp);
    return false;
  }
  return true;
}

// The error is dropped on purpose: a file that is already gone is no problem for the callers.
void removeFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

Texture2D loadPicture(const fs::path& path) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, kMaxImageBytes, bytes)) return nullptr;
  std::string why;
  sl::media::ImageLimits limits;
  limits.maxBytes = kMaxImageBytes;
  limits.maxSide = kMaxImageSide;
  auto pixels = sl::media::decodeImage(bytes, &why, limits);
  if (!pixels) {
    sl::log::warning("SelfCrossPromo: " + path.filename().string() + " is no usable image: " + why);
    return nullptr;
  }
  return std::make_shared<const sl::media::Pixels>(std::move(*pixels));
}

// The pixels are copied into a new LivePicture, so the sprite does not depend on the texture
// afterwards.
SpritePtr spriteFrom(const Texture2D& texture) {
  if (!texture) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->picture = std::make_shared<sl::media::LivePicture>();
  s->picture->set(*texture);
  return s;
}

}  // namespace game::promo
