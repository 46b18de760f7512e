/*
 * Adapts an EngineOutputFormat to the OutputSink interface: each query is answered from the
 * format's fields, and header, packet and trailer writes go to the format's callbacks.
 */
#pragma once
// A task's output through one of the engine's own output formats, driven by its callbacks.

#include "encoder/format_registry.h"
#include "encoder/output_sink.h"

class EngineMuxer final : public OutputSink {
 public:
  EngineMuxer(const EngineOutputFormat& format, const std::string& fileName);
  ~EngineMuxer() override;

  bool WritesFile() const override { return false; }
  AVCodecID DefaultCodec(AVMediaType type) const override {
    return type == AVMEDIA_TYPE_VIDEO ? format_.videoCodec : format_.audioCodec;
  }
  bool WantsGlobalHeader() const override { return (format_.flags & AVFMT_GLOBALHEADER) != 0; }
  // A format without a takes_packets callback always takes packets.
  bool TakesPackets() const override { return !format_.takes_packets || format_.takes_packets(context_); }

 private:
  const AVClass* MuxerClass() const override { return format_.privClass; }
  int WriteHeaderOf(AVDictionary** muxerOptions) override;
  int WritePacketOf(AVPacket* packet) override;
  int WriteTrailerOf() override;

  // Held by reference, so the format must outlive the muxer. Registry entries do, because they are
  // never removed and their deque keeps their addresses.
  const EngineOutputFormat& format_;
};
