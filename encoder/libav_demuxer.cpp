/*
 * Reads an input through libavformat with the given format or a probed one, then reads the stream
 * info. A failing capture device is reported as end of stream, so a lost camera ends its input the
 * way a file's end does. An input counts as live when its format's private class is in a device
 * input category.
 */
#include "encoder/libav_demuxer.h"

#include "encoder/ffmpeg_error.h"

#include <chrono>
#include <thread>

LibavDemuxer::~LibavDemuxer() { avformat_close_input(&context_); }

bool LibavDemuxer::IsLive() const {
  if (!format_ || !format_->priv_class) return false;
  const AVClassCategory category = format_->priv_class->category;
  return category == AV_CLASS_CATEGORY_DEVICE_VIDEO_INPUT || category == AV_CLASS_CATEGORY_DEVICE_AUDIO_INPUT;
}

bool LibavDemuxer::OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) {
  url_ = url;
  context_ = avformat_alloc_context();
  // Installed before avformat_open_input so that the open itself can be interrupted.
  MakeInterruptible(context_);
  int result = avformat_open_input(&context_, url.c_str(), format_, formatOptions);
  if (result < 0) {
    *error = "Could not open input '" + url + "': " + FFmpegErrorText(result);
    return false;  // avformat_open_input frees the context on failure
  }
  result = avformat_find_stream_info(context_, nullptr);
  if (result < 0) {
    *error = "Could not read the streams of input '" + url + "': " + FFmpegErrorText(result);
    // avformat_close_input also nulls context_, so the destructor's close has nothing left to do.
    avformat_close_input(&context_);
    return false;
  }
  return true;
}

int LibavDemuxer::ReadPacket(AVPacket* packet) {
  const int result = av_read_frame(context_, packet);
  // A device without data yet: try again shortly.
  if (result == AVERROR(EAGAIN)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A device that fails (a camera pulled out: ENODEV) has ended its stream, as a file does.
  if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF && result != AVERROR_EXIT && IsLive()) {
    av_log(context_, AV_LOG_ERROR, "Capture device lost (%s: %s), end of stream.\n", url_.c_str(),
           FFmpegErrorText(result).c_str());
    return AVERROR_EOF;
  }
  return result;
}
