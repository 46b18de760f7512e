#pragma once
// Helpers of the device tests: a format context opened the way the engine opens its own input
// formats, a capture of FFmpeg's log, the test devices' catalog, and PCM formats.

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/device_catalog.h"
#include "platform/wave_in.h"
#include "tests/simulated_platform.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct EngineInputFormat;

inline WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// An input context of one of the engine's own formats, with the record zero-filled, its class
// set and the options applied, closed (read_close, then freed) when it goes out of scope.
class DeviceContext {
 public:
  DeviceContext(const std::string& formatName, const std::string& inputName,
                const std::map<std::string, std::string>& options = {});
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  int ReadHeader();
  int ReadPacket(AVPacket* packet);
  // Runs read_close now (the destructor then only frees).
  void Close();
  AVFormatContext* get() const { return context_; }
  template <typename Record>
  Record* record() const { return static_cast<Record*>(context_->priv_data); }

 private:
  const EngineInputFormat* format_;
  AVFormatContext* context_;
  bool headerRead_ = false;
};

// The times of the next `count` frames of a capture input, waiting through EAGAIN (fewer when
// none came for ten seconds); each frame is expected to hold `frameSize` bytes.
std::vector<int64_t> ReadFrameTimes(DeviceContext& device, size_t count, int frameSize);
// Reads until the stream ends and returns the last result (AVERROR_EOF for an end), or 0 when it
// has not ended within `limit`.
int ReadUntilEnd(DeviceContext& device, std::chrono::milliseconds limit);

// Collects every av_log message while it exists.
class LogCapture {
 public:
  struct Line {
    int level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  std::vector<Line> Lines() const;
  bool Contains(const std::string& text, int level) const;
  bool Contains(const std::string& text) const;

 private:
  static void Callback(void* context, int level, const char* format, va_list arguments);
};

// The test camera and microphone as the catalog lists them under VEXLO_TEST_DEVICES=1.
DeviceCatalog TestDeviceCatalog();
