#include "encoder/output_sink.h"

#include "encoder/engine_muxer.h"
#include "encoder/ffmpeg_error.h"
#include "encoder/format_registry.h"
#include "encoder/libav_muxer.h"

extern "C" {
#include <libavutil/opt.h>
}

std::unique_ptr<OutputSink> OutputSink::Open(const std::string& formatName, const std::string& fileName,
                                             std::string* error) {
  if (const EngineOutputFormat* format = formatName.empty() ? nullptr : FindEngineOutputFormat(formatName))
    return std::make_unique<EngineMuxer>(*format, fileName);
  return LibavMuxer::Open(formatName, fileName, error);
}

bool OutputSink::HasOption(const char* name) const {
  const AVClass* formatClass = MuxerClass();
  const AVClass* contextClass = avformat_get_class();
  for (const AVClass** holder : {&formatClass, &contextClass})
    if (*holder && av_opt_find(holder, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return true;
  return false;
}

AVStream* OutputSink::AddStream(const AVCodecContext* encoder) {
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) return nullptr;
  avcodec_parameters_from_context(stream->codecpar, encoder);
  stream->time_base = encoder->time_base;
  if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    stream->avg_frame_rate = encoder->framerate;
    stream->r_frame_rate = encoder->framerate;
  }
  return stream;
}

bool OutputSink::WriteHeader(AVDictionary** muxerOptions, std::string* error) {
  const int result = WriteHeaderOf(muxerOptions);
  if (result < 0) {
    *error = "Could not write the header of output '" + std::string(context_->url) +
             "': " + FFmpegErrorText(result);
    return false;
  }
  headerWritten_ = true;
  return true;
}

int OutputSink::WritePacket(AVPacket* packet, AVRational timeBase) {
  std::lock_guard lock(writeMutex_);
  AVStream* stream = context_->streams[packet->stream_index];
  av_packet_rescale_ts(packet, timeBase, stream->time_base);
  return WritePacketOf(packet);
}

int OutputSink::Finish() {
  if (!headerWritten_) return 0;
  headerWritten_ = false;
  return WriteTrailerOf();
}
