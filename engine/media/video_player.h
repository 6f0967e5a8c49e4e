#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/media/live_picture.h"

namespace sl::media {

// Bounds for videos that come from outside.
struct VideoLimits {
  uintmax_t maxFileBytes = 64u << 20;
  int maxSide = 2048;
};

// Plays a local MP4 file onto a live picture. Decoding runs on a worker;
// the playing time follows the frame clock (real time, so a paused game
// doesn't freeze a promo) and the frame shown is the newest one decoded for
// that time: no frame ever waits for the decoder. No sound.
class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  void setPath(std::filesystem::path path) { path_ = std::move(path); }
  const std::filesystem::path& path() const { return path_; }
  void setLooping(bool loop) { looping_ = loop; }
  bool looping() const { return looping_; }
  void setLimits(const VideoLimits& limits) { limits_ = limits; }

  // Starts from the beginning (again, if already playing).
  void play();
  void stop();

  bool isPlaying() const { return playing_; }
  // Seconds of video time since play().
  double time() const { return time_; }
  // The frame on the picture: -1 before the first one; frameCount() once the
  // last frame has had its time (so "past the end" reads frame >= count).
  long frame() const { return frame_; }
  // 0 until the file is open; the decoded count once the end is known.
  long frameCount() const { return frameCount_; }
  bool ended() const { return ended_; }
  // The file could not be played (missing, not a video, too big, damaged).
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  const std::string& pictureKey() const { return picture_.key(); }
  const LivePicture& picture() const { return picture_; }

  // Called by the frame before the updates with the real frame time.
  void advance(double realDelta);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  struct Worker;

 private:
  void release();

  std::filesystem::path path_;
  bool looping_ = false;
  VideoLimits limits_;
  LivePicture picture_;
  std::shared_ptr<Worker> worker_;
  bool playing_ = false;
  bool ended_ = false;
  double time_ = 0.0;
  long frame_ = -1;
  double lastShownPts_ = 0.0;
  long frameCount_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace sl::media
