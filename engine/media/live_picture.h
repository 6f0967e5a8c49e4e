#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sl::media {

// RGBA8 pixels, top row first.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A picture made at run time (a downloaded icon, a video frame) that image
// widgets show by its key. The renderer uploads it again when its version
// changes; the key is released when the owner goes.
class LivePicture {
 public:
  LivePicture();
  ~LivePicture();
  LivePicture(const LivePicture&) = delete;
  LivePicture& operator=(const LivePicture&) = delete;

  const std::string& key() const { return key_; }
  void set(Pixels pixels);
  // Replaces the pixels in place (same storage reused frame after frame).
  Pixels& edit();
  void publish();
  const Pixels& pixels() const;
  uint64_t version() const;

  // What the renderer reads: the pixels and version behind a key, or null.
  struct Entry {
    Pixels pixels;
    uint64_t version = 0;
  };
  static const Entry* find(const std::string& key);
  static bool isLiveKey(const std::string& key) { return key.rfind("live/", 0) == 0; }

 private:
  std::string key_;
  std::shared_ptr<Entry> entry_;
};

}  // namespace sl::media
