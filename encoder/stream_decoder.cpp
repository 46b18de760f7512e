/*
 * Wraps one libavcodec decoder for one input stream. Open finds and opens the decoder from the
 * stream's parameters, and Decode then pushes packets in and hands each frame to a callback. The
 * decoder reuses one frame, which is unreferenced after each callback. Open must succeed before
 * Decode is used.
 */
#include "encoder/stream_decoder.h"

#include "encoder/ffmpeg_error.h"

StreamDecoder::~StreamDecoder() {
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool StreamDecoder::Open(const AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    *error = std::string("No decoder for the input's ") +
             av_get_media_type_string(stream->codecpar->codec_type) + " codec " +
             avcodec_get_name(stream->codecpar->codec_id);
    return false;
  }
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  int result = avcodec_parameters_to_context(context_, stream->codecpar);
  timeBase_ = stream->time_base;
  context_->pkt_timebase = stream->time_base;
  // The decoder is opened only if copying the stream parameters succeeded, so both failures end in
  // the same message.
  if (result >= 0) result = avcodec_open2(context_, codec, nullptr);
  if (result < 0) {
    *error = std::string("Could not open the decoder ") + codec->name + ": " +
             FFmpegErrorText(result);
    return false;
  }
  return true;
}

int StreamDecoder::Decode(const AVPacket* packet, const std::function<int(AVFrame*)>& onFrame) {
  int result = avcodec_send_packet(context_, packet);
  // A damaged packet is skipped; the stream goes on with the next one.
  if (result < 0 && result != AVERROR_EOF) return packet ? 0 : result;
  for (;;) {
    result = avcodec_receive_frame(context_, frame_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    // A decode error while a packet is given is skipped like a damaged packet. Only while draining
    // (null packet) is it returned.
    if (result < 0) return packet ? 0 : result;
    result = onFrame(frame_);
    av_frame_unref(frame_);
    if (result < 0) return result;
  }
}
