#pragma once
// A task's input through a libavformat demuxer or device (or a probed file without -f).

#include "encoder/input_source.h"

class LibavDemuxer final : public InputSource {
 public:
  explicit LibavDemuxer(const AVInputFormat* format) : format_(format) {}
  ~LibavDemuxer() override;

  bool IsLive() const override;

 private:
  bool OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) override;
  int ReadPacket(AVPacket* packet) override;

  const AVInputFormat* format_;  // null: probe the file
  std::string url_;
};
