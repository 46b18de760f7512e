/*
 * Runs a task's output through the callbacks of an engine output format. It works on a context
 * allocated with NewEngineFormatContext and frees that context on destruction.
 */
#include "encoder/engine_muxer.h"

extern "C" {
#include <libavutil/opt.h>
}

EngineMuxer::EngineMuxer(const EngineOutputFormat& format, const std::string& fileName)
    : OutputSink(NewEngineFormatContext(format.privDataSize, format.privClass, fileName)), format_(format) {}

EngineMuxer::~EngineMuxer() {
  // Finish runs while the context is still alive, before the context and its private record are
  // freed.
  Finish();
  FreeEngineFormatContext(&context_, format_.privClass);
}

int EngineMuxer::WriteHeaderOf(AVDictionary** muxerOptions) {
  int result = 0;
  // Options go to the private record first, then to the context. av_opt_set_dict removes the
  // entries it uses, so the second call sees only what is left.
  if (format_.privClass && context_->priv_data) result = av_opt_set_dict(context_->priv_data, muxerOptions);
  if (result >= 0) result = av_opt_set_dict(context_, muxerOptions);
  if (result >= 0 && format_.write_header) result = format_.write_header(context_);
  return result;
}

int EngineMuxer::WritePacketOf(AVPacket* packet) {
  // A missing write_packet callback counts as success, and the packet is unreferenced in either
  // case.
  const int result = format_.write_packet ? format_.write_packet(context_, packet) : 0;
  av_packet_unref(packet);
  return result;
}

int EngineMuxer::WriteTrailerOf() { return format_.write_trailer ? format_.write_trailer(context_) : 0; }
