#pragma once
// One opened input of a task: a libavformat demuxer or device, or one of the engine's own
// input formats driven through its callbacks. Reading is done on the input's reader thread.

#include "encoder/input_resolver.h"
#include "encoder/option_parser.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cstdint>
#include <string>

class InputSource {
 public:
  InputSource() = default;
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Opens the input named `fileName` as `options` say. On failure returns false with `error`.
  bool Open(const std::string& fileName, const ParsedOptions& options, std::string* error);

  // Reads the next packet of a used stream. Waits while a device has nothing yet, until
  // `stop` becomes true. Negative at the end of the input, on failure or on stop.
  int Read(AVPacket* packet, const std::atomic<bool>& stop);

  AVFormatContext* Context() const { return context_; }
  int VideoStream() const { return videoStream_; }  // -1 when the input has no picture
  int AudioStream() const { return audioStream_; }  // -1 when the input has no sound
  // A real-time source (a capture device), whose timestamps are placed on the task's clock by
  // the arrival of its first packet.
  bool IsLive() const { return live_; }
  // How much of the input to read (from -t), in microseconds; 0 for all of it.
  int64_t DurationLimitMicros() const { return durationLimit_; }
  const std::string& Description() const { return description_; }

  // Lets a blocked read give up; called from any thread.
  void Interrupt() { interrupted_ = true; }

 private:
  bool OpenEngineFormat(const ResolvedInput& input, AVDictionary** formatOptions,
                        std::string* error);
  bool OpenLibavFormat(const ResolvedInput& input, AVDictionary** formatOptions,
                       std::string* error);
  void Close();
  static int InterruptCallback(void* opaque);

  AVFormatContext* context_ = nullptr;
  const EngineInputFormat* engineFormat_ = nullptr;
  bool privDataHasClass_ = false;
  int videoStream_ = -1;
  int audioStream_ = -1;
  bool live_ = false;
  int64_t durationLimit_ = 0;
  std::string description_;
  std::atomic<bool> interrupted_{false};
};
