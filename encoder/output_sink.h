#pragma once
// The output of a task. Open chooses the muxer once: one of the engine's own output formats
// (by -f name) or a libavformat muxer (by -f, or by the file's extension); the rest of the
// pipeline writes through this one interface.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <mutex>
#include <string>

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Creates the output context (and opens the file for a file-writing muxer); null after
  // telling why in `error`.
  static std::unique_ptr<OutputSink> Open(const std::string& formatName, const std::string& fileName,
                                          std::string* error);

  // Whether Open created or truncated a file at the output's name.
  virtual bool WritesFile() const = 0;
  // What the output expects when the options name no codec.
  virtual AVCodecID DefaultCodec(AVMediaType type) const = 0;
  // Whether encoders must put their headers in extradata.
  virtual bool WantsGlobalHeader() const = 0;
  // Whether packets written now are taken by anything. An in-process output with no reader
  // throws them away, so the encoders may leave them unmade; a file always takes them.
  virtual bool TakesPackets() const { return true; }
  // Whether `name` is an option of the muxer.
  bool HasOption(const char* name) const;

  AVStream* AddStream(const AVCodecContext* encoder);
  bool WriteHeader(AVDictionary** muxerOptions, std::string* error);
  // Takes the packet's data; its timestamps are in `timeBase`. Called by the picture's encoder
  // thread and the task's worker alike.
  int WritePacket(AVPacket* packet, AVRational timeBase);
  // Writes the trailer once after a successful header.
  int Finish();

 protected:
  explicit OutputSink(AVFormatContext* context) : context_(context) {}

  // The muxer's own class of options, if it has one.
  virtual const AVClass* MuxerClass() const = 0;
  virtual int WriteHeaderOf(AVDictionary** muxerOptions) = 0;
  virtual int WritePacketOf(AVPacket* packet) = 0;
  virtual int WriteTrailerOf() = 0;

  AVFormatContext* context_;

 private:
  bool headerWritten_ = false;
  std::mutex writeMutex_;
};
