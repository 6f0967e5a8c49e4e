/*
 * Decodes a video on a thread of its own and shows its frames in time. play() starts a Worker,
 * whose run() opens the file and pushes RGBA frames with their times into a short queue;
 * VideoSystem calls advance() on each listed player, which moves the clock and takes out the
 * newest frame that is due. A stopped Worker passes to VideoSystem, which keeps it until its
 * thread has ended, because the thread works on it through a raw pointer.
 */
#include "engine/media/video_player.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/ffmpeg_api.h"

namespace sl::media {

namespace {

// Bounds the memory held by waiting frames: at 1920x1080 one takes 8,294,400 bytes, so four take
// about 33 MB.
constexpr size_t kQueuedFrames = 4;

struct DecodedFrame {
  // Keeps growing from one loop pass to the next, while index starts again at 0.
  double pts = 0.0;
  long index = 0;
  Pixels pixels;
};

bool allowedCodec(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_VP9 ||
         id == AV_CODEC_ID_AV1;
}

}  // namespace

// Everything the decoder thread and the player share. The thread ends by
// itself once `stop` is set, so stopping never waits for it.
struct VideoPlayer::Worker {
  // Guards the queue and the plain fields below; stop and exited are atomic and are read without
  // it.
  std::mutex mutex;
  std::condition_variable room;
  std::deque<DecodedFrame> queue;
  std::atomic<bool> stop{false};
  std::atomic<bool> exited{false};
  bool opened = false;
  bool endOfFile = false;
  std::string error;
  long frameCount = 0;
  double frameSeconds = 1.0 / 30.0;
  int width = 0;
  int height = 0;
  std::thread thread;

  void run(std::filesystem::path path, bool loop, VideoLimits limits);
  bool push(DecodedFrame f);
  void fail(std::string why) {
    std::lock_guard lock(mutex);
    error = std::move(why);
  }
};

bool VideoPlayer::Worker::push(DecodedFrame f) {
  std::unique_lock lock(mutex);
  // A full queue holds the decoder back until advance() takes frames out. On stop the frame in
  // hand is dropped.
  room.wait(lock, [&] { return stop || queue.size() < kQueuedFrames; });
  if (stop) return false;
  queue.push_back(std::move(f));
  return true;
}

void VideoPlayer::Worker::run(std::filesystem::path path, bool loop, VideoLimits limits) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return fail("no video file " + path.filename().string());
  if (bytes > limits.maxFileBytes) return fail("video file larger than " + std::to_string(limits.maxFileBytes) + " bytes");

  const ffmpeg::Api* api = ffmpeg::api();
  if (!api) return fail("the video libraries are missing");
  const ffmpeg::Api& av = *api;
  AVFormatContext* fmt = av.avformat_alloc_context();
  if (!fmt) return fail("out of memory");
  // FFmpeg polls this during blocking reads and gives up when it returns 1, so a stop also cuts
  // those short.
  fmt->interrupt_callback.callback = [](void* w) { return static_cast<Worker*>(w)->stop.load() ? 1 : 0; };
  fmt->interrupt_callback.opaque = this;
  // Only the MP4 demuxer, reading only this file: a downloaded file must not
  // be taken for a playlist that names other files or URLs.
  AVDictionary* opts = nullptr;
  av.av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av.av_dict_set(&opts, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
  const AVInputFormat* mp4 = av.av_find_input_format("mp4");
  int rc = av.avformat_open_input(&fmt, path.c_str(), mp4, &opts);
  av.av_dict_free(&opts);
  // avformat_open_input frees the context itself when it fails, so there is nothing to clean up
  // yet.
  if (rc < 0) return fail("not a video file");

  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = av.av_packet_alloc();
  AVFrame* frame = av.av_frame_alloc();
  // The FFmpeg free functions accept null, so this serves every exit below, however far the set-up
  // got.
  auto cleanup = [&] {
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.sws_freeContext(sws);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&fmt);
  };

  int streamIndex = -1;
  const AVCodec* decoder = nullptr;
  if (av.avformat_find_stream_info(fmt, nullptr) < 0 ||
      (streamIndex = av.av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0 || !decoder) {
    cleanup();
    return fail("no video stream");
  }
  AVStream* stream = fmt->streams[streamIndex];
  const AVCodecParameters* par = stream->codecpar;
  if (!allowedCodec(par->codec_id)) {
    cleanup();
    return fail("unsupported video codec");
  }
  // Checked before the decoder is set up, and deliver() holds each frame to this same size, so the
  // limits cover the whole stream.
  if (par->width <= 0 || par->height <= 0 || par->width > limits.maxSide || par->height > limits.maxSide) {
    cleanup();
    return fail("video size out of bounds");
  }
  codec = av.avcodec_alloc_context3(decoder);
  if (!codec || av.avcodec_parameters_to_context(codec, par) < 0) {
    cleanup();
    return fail("cannot set up the decoder");
  }
  codec->thread_count = 1;
  if (av.avcodec_open2(codec, decoder, nullptr) < 0) {
    cleanup();
    return fail("cannot open the decoder");
  }
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  // The clamp keeps odd rates usable: 25 fps gives 0.04 s, while a claimed 1000 fps gives 1/240 s.
  const double frameSeconds = std::clamp(1.0 / fps, 1.0 / 240.0, 1.0);
  long claimed = stream->nb_frames > 0 ? static_cast<long>(stream->nb_frames) : 0;
  // Without a stored count it is estimated from the duration: 128000 units of 1/12800 s are 10 s,
  // at 25 fps 250 frames. The real count replaces it once a pass is complete.
  if (claimed == 0 && stream->duration > 0) claimed = static_cast<long>(stream->duration * av_q2d(stream->time_base) * fps + 0.5);
  {
    std::lock_guard lock(mutex);
    opened = true;
    frameCount = claimed;
    this->frameSeconds = frameSeconds;
    width = par->width;
    height = par->height;
  }

  const double timeBase = av_q2d(stream->time_base);
  int64_t firstPts = AV_NOPTS_VALUE;
  long index = 0;        // within the current pass
  double passStart = 0;  // video time where this pass began
  double lastPts = 0;
  bool failed = false;

  // Hands one decoded frame over as RGBA; false when told to stop.
  auto deliver = [&]() -> bool {
    if (frame->width != par->width || frame->height != par->height) {
      failed = true;  // a size change mid-stream: treat the rest as damaged
      return false;
    }
    // Gives the same context back while size and format stay the same, so it is not rebuilt for
    // each frame.
    sws = av.sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
      failed = true;
      return false;
    }
    DecodedFrame out;
    out.pixels.width = frame->width;
    out.pixels.height = frame->height;
    out.pixels.rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
    uint8_t* dst[4] = {out.pixels.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {frame->width * 4, 0, 0, 0};
    av.sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    int64_t pts = frame->best_effort_timestamp;
    double t;
    if (pts == AV_NOPTS_VALUE) {
      t = index * frameSeconds;
    } else {
      // Times count from the first stamp seen, which is kept across loops. With a first stamp of
      // 512 and units of 1/12800 s, a stamp of 1024 gives 0.04 s; earlier stamps are held at 0.
      if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
      t = std::max(0.0, (pts - firstPts) * timeBase);
    }
    lastPts = t;
    out.pts = passStart + t;
    out.index = index++;
    return push(std::move(out));
  };
  // Takes out all the frames the decoder has ready. True means it wants more input or is finished;
  // false means stop or failure, and the main loop ends.
  auto drain = [&]() -> bool {
    while (true) {
      int r = av.avcodec_receive_frame(codec, frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        failed = true;
        return false;
      }
      bool ok = deliver();
      av.av_frame_unref(frame);
      if (!ok) return false;
    }
  };

  while (!stop && !failed) {
    int r = av.av_read_frame(fmt, packet);
    if (r < 0) {
      // End of the file, or of what a truncated file holds.
      av.avcodec_send_packet(codec, nullptr);
      // The null packet set the decoder draining, so this collects the frames it still held back.
      if (!drain()) break;
      // A pass without a single frame must not loop, or it would seek and read forever.
      if (!loop || index == 0) break;
      if (av.av_seek_frame(fmt, streamIndex, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time,
                           AVSEEK_FLAG_BACKWARD) < 0) {
        break;
      }
      // A drained decoder takes no more packets until it is flushed.
      av.avcodec_flush_buffers(codec);
      {
        std::lock_guard lock(mutex);
        frameCount = index;
      }
      // The next pass begins one frame after the last: frames at 0, 0.04 and 0.08 s make it start
      // at 0.12 s. The player's clock is not reset on a loop, so times must go on rising.
      passStart += lastPts + frameSeconds;
      index = 0;
      continue;
    }
    // A damaged packet is refused by the decoder and skipped; it resyncs on
    // the next one.
    if (packet->stream_index == streamIndex) av.avcodec_send_packet(codec, packet);
    av.av_packet_unref(packet);
    if (!drain()) break;
  }
  {
    std::lock_guard lock(mutex);
    endOfFile = true;
    // When stopped early, index is only how far decoding got, so the count is left alone.
    if (!stop) frameCount = index;
    // Damage after some frames of the pass sets no error; the video just ends there.
    if (index == 0 && error.empty() && !stop) error = "no frame could be decoded";
  }
  cleanup();
}

// Advances every playing video before the frame's updates, and collects the
// decoder threads of stopped players once they have ended by themselves.
class VideoSystem : public EngineSystem {
 public:
  explicit VideoSystem(Engine& engine) : engine_(engine) {}
  ~VideoSystem() override {
    for (auto& w : retired_) {
      w->stop = true;
      w->room.notify_all();
      if (w->thread.joinable()) w->thread.join();
    }
  }
  void add(VideoPlayer* p) {
    // A player listed twice would be advanced twice a frame and run at double speed; play() and
    // onEnable() may both add it.
    if (std::find(players_.begin(), players_.end(), p) == players_.end()) players_.push_back(p);
  }
  void remove(VideoPlayer* p) { std::erase(players_, p); }
  void retire(std::shared_ptr<VideoPlayer::Worker> w) {
    w->stop = true;
    w->room.notify_all();
    retired_.push_back(std::move(w));
  }
  void onInput() override {
    const double dt = engine_.clock().unscaledDeltaTime();
    // Works on a copy, so a change to the list during the loop cannot upset it; the search skips a
    // player removed meanwhile.
    auto list = players_;
    for (VideoPlayer* p : list) {
      if (std::find(players_.begin(), players_.end(), p) != players_.end()) p->advance(dt);
    }
    std::erase_if(retired_, [](const std::shared_ptr<VideoPlayer::Worker>& w) {
      // The flag is the last thing the thread sets, so the join hardly waits.
      if (!w->exited) return false;
      if (w->thread.joinable()) w->thread.join();
      return true;
    });
  }

 private:
  Engine& engine_;
  std::vector<VideoPlayer*> players_;
  std::vector<std::shared_ptr<VideoPlayer::Worker>> retired_;
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() { release(); }

// Runs from both onDestroy() and the destructor; the second call finds no worker.
void VideoPlayer::release() {
  // No system is made while the engine tears down; without one the worker,
  // told to stop, is joined here.
  if (VideoSystem* sys = Engine::hasCurrent() ? Engine::current().system<VideoSystem>() : nullptr) {
    sys->remove(this);
    if (worker_) sys->retire(std::move(worker_));
  }
  // Still set only if no system took it over.
  if (worker_) {
    worker_->stop = true;
    worker_->room.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
  }
  worker_.reset();
}

void VideoPlayer::play() {
  stop();
  error_.clear();
  ended_ = false;
  time_ = 0.0;
  frame_ = -1;
  frameCount_ = 0;
  playing_ = true;
  // Black until the first frame is decoded.
  picture_.set(Pixels{1, 1, {0, 0, 0, 255}});
  auto w = std::make_shared<Worker>();
  Worker* raw = w.get();
  // Path, loop flag and limits are copied, so later changes to the player do not reach a running
  // thread.
  w->thread = std::thread([raw, path = path_, loop = looping_, limits = limits_] {
    raw->run(path, loop, limits);
    raw->exited = true;
  });
  worker_ = std::move(w);
  VideoSystem& sys = engine().install<VideoSystem>();
  // A hidden player still starts decoding, but its clock stands until onEnable() adds it, and the
  // worker waits once the queue is full.
  if (isActiveAndEnabled()) sys.add(this);
}

void VideoPlayer::stop() {
  // The picture and the time stay as they were. The player may remain listed, as advance() returns
  // at once when not playing.
  playing_ = false;
  if (worker_) engine().install<VideoSystem>().retire(std::move(worker_));
  worker_.reset();
}

void VideoPlayer::onEnable() {
  if (playing_) engine().install<VideoSystem>().add(this);
}

void VideoPlayer::onDisable() {
  // Paused while hidden; shown again it goes on where it was.
  if (VideoSystem* sys = engine().system<VideoSystem>()) sys->remove(this);
}

void VideoPlayer::onDestroy() { release(); }

void VideoPlayer::advance(double realDelta) {
  if (!playing_ || !worker_) return;
  Worker& w = *worker_;
  std::optional<DecodedFrame> newest;
  bool endOfFile;
  double frameSeconds;
  {
    std::lock_guard lock(w.mutex);
    if (!w.error.empty()) {
      error_ = w.error;
    }
    if (w.opened) {
      frameCount_ = w.frameCount;
      width_ = w.width;
      height_ = w.height;
    }
    endOfFile = w.endOfFile;
    frameSeconds = w.frameSeconds;
    // The clock goes on whether or not a frame is ready, so slow decoding costs frames rather than
    // speed.
    if (error_.empty()) time_ += realDelta;
    // Overdue frames are passed over: at 0.10 s, with 0.04, 0.08 and 0.12 queued, 0.08 is shown
    // and 0.12 stays.
    while (!w.queue.empty() && w.queue.front().pts <= time_) {
      newest = std::move(w.queue.front());
      w.queue.pop_front();
    }
    if (newest) w.room.notify_one();
    // With a frame just taken, lastShownPts_ is still the previous one's, so the end is judged on
    // a later call.
    if (endOfFile && w.queue.empty() && !newest && frame_ >= 0 && !looping_) {
      // Past the last frame once its own time is over.
      if (time_ >= lastShownPts_ + frameSeconds) {
        ended_ = true;
        frame_ = frameCount_;
      }
    }
  }
  if (!error_.empty()) {
    log::warning("Video: cannot play " + path_.filename().string() + ": " + error_);
    // Later calls return early, so the warning is logged once for each play().
    playing_ = false;
    ended_ = true;
    frame_ = frameCount_;
    return;
  }
  if (newest) {
    frame_ = newest->index;
    lastShownPts_ = newest->pts;
    // The pixels are moved rather than copied, and outside the lock, so the decoder is not held
    // up.
    picture_.edit() = std::move(newest->pixels);
    picture_.publish();
  }
  if (ended_) playing_ = false;
}

}  // namespace sl::media
