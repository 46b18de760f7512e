#pragma once
// A task's input through one of the engine's own input formats, driven by its callbacks. These
// are the engine's capture devices, so the input is live.

#include "encoder/format_registry.h"
#include "encoder/input_source.h"

class EngineDemuxer final : public InputSource {
 public:
  explicit EngineDemuxer(const EngineInputFormat& format) : format_(format) {}
  ~EngineDemuxer() override;

  bool IsLive() const override { return true; }

 private:
  bool OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) override;
  // The format's own reads already wait up to a second for a device's data.
  int ReadPacket(AVPacket* packet) override { return format_.read_packet(context_, packet); }

  const EngineInputFormat& format_;
  bool headerRead_ = false;
};
