#pragma once
// One opened input of a task. Open chooses the reader once: one of the engine's own input
// formats driven through its callbacks, or a libavformat demuxer or device; the task reads
// every input through this one interface, on the input's reader thread.

#include "encoder/ffencoder.h"
#include "encoder/option_parser.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class InputSource {
 public:
  virtual ~InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Opens the input named `fileName` as `options` say; null after telling why in `error`.
  static std::unique_ptr<InputSource> Open(const std::string& fileName, const ParsedOptions& options,
                                           std::string* error);

  // Reads the next packet of a used stream. Waits while a device has nothing yet, until
  // `stop` becomes true. Negative at the end of the input, on failure or on stop.
  int Read(AVPacket* packet, const std::atomic<bool>& stop);

  AVFormatContext* Context() const { return context_; }
  int VideoStream() const { return videoStream_; }  // -1 when the input has no picture
  int AudioStream() const { return audioStream_; }  // -1 when the input has no sound
  // Size, format and rate of the picture stream, as a camera delivers them.
  TVideoInputMode VideoMode() const;
  // A real-time source (a capture device), whose timestamps are placed on the task's clock by
  // the arrival of its first packet.
  virtual bool IsLive() const = 0;
  // How much of the input to read (from -t), in microseconds; 0 for all of it.
  int64_t DurationLimitMicros() const { return durationLimit_; }
  const std::string& Description() const { return description_; }

  // Lets a blocked read give up; called from any thread.
  void Interrupt() { interrupted_ = true; }

 protected:
  InputSource() = default;

  // Opens the context on `url` with the format options it takes (it removes them from
  // `formatOptions`); false after telling why, with nothing left open.
  virtual bool OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) = 0;
  // One packet of any stream; AVERROR(EAGAIN) while a device has nothing yet.
  virtual int ReadPacket(AVPacket* packet) = 0;
  // Makes the context's blocking reads give up once Interrupt was called.
  void MakeInterruptible(AVFormatContext* context);

  AVFormatContext* context_ = nullptr;

 private:
  bool FindStreams(const std::string& fileName, std::string* error);
  static int InterruptCallback(void* opaque);

  int videoStream_ = -1;
  int audioStream_ = -1;
  int64_t durationLimit_ = 0;
  std::string description_;
  std::atomic<bool> interrupted_{false};
};
