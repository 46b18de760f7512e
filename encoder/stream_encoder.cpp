/*
 * Wraps one libavcodec encoder that feeds one stream of an OutputSink. Open configures and opens
 * the encoder, then adds its stream. Encode sends a frame and writes every packet that comes out,
 * stamped with the stream index and limited by the end set through EndAt. While the sink takes no
 * packets, frames are dropped and a pause is noted, so the next video frame is forced to be a key
 * frame. After a null frame the encoder is drained, and later calls do nothing.
 */
#include "encoder/stream_encoder.h"

#include "encoder/ffmpeg_error.h"
#include "encoder/packet_end.h"

StreamEncoder::~StreamEncoder() {
  av_packet_free(&packet_);
  avcodec_free_context(&context_);
}

bool StreamEncoder::Open(const AVCodec* codec,
                         const std::function<void(AVCodecContext*)>& configure,
                         AVDictionary** options, OutputSink* sink, std::string* error) {
  context_ = avcodec_alloc_context3(codec);
  packet_ = av_packet_alloc();
  configure(context_);
  // The flag must be set before avcodec_open2, because the encoder decides there where its headers
  // go.
  if (sink->WantsGlobalHeader()) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int result = avcodec_open2(context_, codec, options);
  if (result < 0) {
    *error = std::string("Could not open the encoder ") + codec->name + ": " +
             FFmpegErrorText(result);
    return false;
  }
  AVStream* stream = sink->AddStream(context_);
  if (!stream) {
    *error = "Could not add a stream to the output";
    return false;
  }
  sink_ = sink;
  streamIndex_ = stream->index;
  return true;
}

bool StreamEncoder::OutputTakesPackets() {
  const bool takes = sink_->TakesPackets();
  if (!takes) paused_ = true;
  return takes;
}

int StreamEncoder::Send(const AVFrame* frame) {
  // Only a video frame right after a pause is altered. The exchange clears the pause in the same
  // step, so each pause forces one key frame. A clone is marked because the caller's frame is
  // const.
  if (!frame || !paused_.exchange(false) || context_->codec_type != AVMEDIA_TYPE_VIDEO)
    return avcodec_send_frame(context_, frame);
  AVFrame* keyFrame = av_frame_clone(frame);
  if (!keyFrame) return AVERROR(ENOMEM);
  keyFrame->pict_type = AV_PICTURE_TYPE_I;
  const int result = avcodec_send_frame(context_, keyFrame);
  av_frame_free(&keyFrame);
  return result;
}

int StreamEncoder::Encode(const AVFrame* frame) {
  if (drained_) return 0;
  if (frame && !OutputTakesPackets()) return 0;
  // Marked before sending, so a drain is never attempted twice. AVERROR_EOF from sending is
  // tolerated, and the remaining packets are still read.
  if (!frame) drained_ = true;
  int result = Send(frame);
  if (result < 0 && result != AVERROR_EOF) return result;
  for (;;) {
    result = avcodec_receive_packet(context_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    if (result < 0) return result;
    packet_->stream_index = streamIndex_;
    // A picture lasts one tick of the constant output rate; muxers such as avi's count on it.
    if (packet_->duration == 0 && context_->codec_type == AVMEDIA_TYPE_VIDEO) packet_->duration = 1;
    EndPacketBy(packet_, end_);
    result = sink_->WritePacket(packet_, context_->time_base);
    av_packet_unref(packet_);
    if (result < 0) return result;
  }
}
