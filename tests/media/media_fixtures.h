#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/image_decode.h"

extern char** environ;

namespace testmedia {

// A picture of one colour with a lighter top-left corner.
inline sl::media::Pixels solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  sl::media::Pixels p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
      const bool corner = x < w / 4 && y < h / 4;
      px[0] = corner ? 255 : r;
      px[1] = corner ? 255 : g;
      px[2] = corner ? 255 : b;
      px[3] = 255;
    }
  }
  return p;
}

// Runs the ffmpeg tool (a Debian package the install script adds) without a
// shell; true when it wrote the file.
inline bool ffmpeg(const std::vector<std::string>& args, const std::filesystem::path& out) {
  std::vector<std::string> all = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(out.string());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(out);
}

// A small MP4 test picture: size, seconds, frames per second; the index at
// the front unless `indexAtEnd`.
inline bool makeVideo(const std::filesystem::path& out, int w = 64, int h = 48, double seconds = 2.0, int fps = 30,
                      bool indexAtEnd = false) {
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) +
                                       ":rate=" + std::to_string(fps) + ":duration=" + std::to_string(seconds),
                                   "-c:v", "mpeg4", "-q:v", "5", "-pix_fmt", "yuv420p"};
  if (!indexAtEnd) {
    args.push_back("-movflags");
    args.push_back("+faststart");
  }
  return ffmpeg(args, out);
}

}  // namespace testmedia
