#pragma once

// FFmpeg, opened on first use. Only promo panels play videos, and linking
// the libraries (with what they pull in, over a hundred) made every process
// load them at start-up, headless runs included: some 40 ms each time.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace sl::media::ffmpeg {

// Every FFmpeg function the video player calls, with the library it is in.
#define SL_FFMPEG_FUNCTIONS(X)                                                                             \
  X(avutil, av_dict_set)                                                                                   \
  X(avutil, av_dict_free)                                                                                  \
  X(avutil, av_frame_alloc)                                                                                \
  X(avutil, av_frame_free)                                                                                 \
  X(avutil, av_frame_unref)                                                                                \
  X(avutil, av_log_set_level)                                                                              \
  X(avcodec, av_packet_alloc)                                                                              \
  X(avcodec, av_packet_free)                                                                               \
  X(avcodec, av_packet_unref)                                                                              \
  X(avcodec, avcodec_alloc_context3)                                                                       \
  X(avcodec, avcodec_free_context)                                                                         \
  X(avcodec, avcodec_parameters_to_context)                                                                \
  X(avcodec, avcodec_open2)                                                                                \
  X(avcodec, avcodec_send_packet)                                                                          \
  X(avcodec, avcodec_receive_frame)                                                                        \
  X(avcodec, avcodec_flush_buffers)                                                                        \
  X(avformat, avformat_alloc_context)                                                                      \
  X(avformat, avformat_open_input)                                                                         \
  X(avformat, avformat_close_input)                                                                        \
  X(avformat, avformat_find_stream_info)                                                                   \
  X(avformat, av_find_best_stream)                                                                         \
  X(avformat, av_find_input_format)                                                                        \
  X(avformat, av_read_frame)                                                                               \
  X(avformat, av_seek_frame)                                                                               \
  X(swscale, sws_getCachedContext)                                                                         \
  X(swscale, sws_freeContext)                                                                              \
  X(swscale, sws_scale)

struct Api {
#define SL_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
  SL_FFMPEG_FUNCTIONS(SL_FFMPEG_POINTER)
#undef SL_FFMPEG_POINTER
};

// The functions, loaded the first time (from any thread; FFmpeg's own log
// is silenced then). Null, logged once, when a library or function is
// missing: videos then fail to play as a damaged file would.
const Api* api();

}  // namespace sl::media::ffmpeg
