#pragma once
// The output of a task: a libavformat muxer chosen by -f or by the file's extension, or one of
// the engine's own output formats driven through its callbacks.

#include "encoder/format_registry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <mutex>
#include <string>

class OutputSink {
 public:
  OutputSink() = default;
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Creates the output context (and opens the file for a file-writing muxer).
  bool Open(const std::string& formatName, const std::string& fileName, std::string* error);

  // Whether Open created or truncated a file at the output's name.
  bool WritesFile() const;
  // What the output expects when the options name no codec.
  AVCodecID DefaultCodec(AVMediaType type) const;
  // Whether encoders must put their headers in extradata.
  bool WantsGlobalHeader() const;
  // Whether `name` is an option of the muxer.
  bool HasOption(const char* name) const;

  AVStream* AddStream(const AVCodecContext* encoder);
  bool WriteHeader(AVDictionary** muxerOptions, std::string* error);
  // Takes the packet's data; its timestamps are in `timeBase`. Called by the picture's encoder
  // thread and the task's worker alike.
  int WritePacket(AVPacket* packet, AVRational timeBase);
  // Writes the trailer once after a successful header; a fragmented recording is then rewritten
  // as an ordinary file.
  int Finish();

 private:
  void Close();

  AVFormatContext* context_ = nullptr;
  const EngineOutputFormat* engineFormat_ = nullptr;
  bool privDataHasClass_ = false;
  bool headerWritten_ = false;
  int64_t packetsWritten_ = 0;
  bool writesFragments_ = false;
  std::mutex writeMutex_;
};
