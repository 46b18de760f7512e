/*
 * DeviceContext builds an AVFormatContext by hand around one of the engine's registered input
 * formats and calls its read_header, read_packet and read_close itself. ReadHeader has to succeed
 * before packets are read, and read_close runs only after it has. ReadFrameTimes and ReadUntilEnd
 * loop over the packets under time limits. LogCapture sends av_log into one mutex-guarded list
 * that every instance shares.
 */
#include "tests/devices/device_test_support.h"

#include "devices/register_devices.h"
#include "encoder/format_registry.h"

extern "C" {
#include <libavutil/opt.h>
}


#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace {

// Process-wide because the av_log callback is a plain function: every LogCapture reads the same
// lines, and the mutex covers log calls from any thread.
std::mutex logMutex;
std::vector<LogCapture::Line> logLines;

}  // namespace

DeviceContext::DeviceContext(const std::string& formatName, const std::string& inputName,
                             const std::map<std::string, std::string>& options) {
  // Registers the capture formats before the lookup so that FindEngineInputFormat can find them.
  devices::RegisterVFWCaptureDevice();
  devices::RegisterWaveCaptureDevice();
  format_ = FindEngineInputFormat(formatName);
  if (!format_) throw std::runtime_error("format not registered: " + formatName);
  context_ = avformat_alloc_context();
  context_->url = av_strdup(inputName.c_str());
  // The record is zero-filled at the format's size, and its first field must be the AVClass
  // pointer, which av_opt_set_defaults and av_opt_set use to find the options.
  context_->priv_data = av_mallocz(static_cast<size_t>(format_->privDataSize));
  *static_cast<const AVClass**>(context_->priv_data) = format_->privClass;
  av_opt_set_defaults(context_->priv_data);
  for (const auto& [name, value] : options) {
    // An option the class does not know or cannot parse throws, so a misspelt option fails the
    // test at construction.
    if (av_opt_set(context_->priv_data, name.c_str(), value.c_str(), 0) < 0) {
      throw std::runtime_error("option refused: " + name + "=" + value);
    }
  }
}

DeviceContext::~DeviceContext() {
  Close();
  // read_close comes first (only if the header was read), then the option strings are freed, then
  // the record itself.
  av_opt_free(context_->priv_data);
  av_freep(&context_->priv_data);
  avformat_free_context(context_);
}

int DeviceContext::ReadHeader() {
  const int result = format_->read_header(context_);
  // Only a successful header marks the input open, so Close and the destructor skip read_close
  // after a failed ReadHeader.
  headerRead_ = result >= 0;
  return result;
}

int DeviceContext::ReadPacket(AVPacket* packet) { return format_->read_packet(context_, packet); }

void DeviceContext::Close() {
  if (headerRead_) format_->read_close(context_);
  headerRead_ = false;
}

std::vector<int64_t> ReadFrameTimes(DeviceContext& device, size_t count, int frameSize) {
  AVPacket* packet = av_packet_alloc();
  std::vector<int64_t> times;
  const auto start = std::chrono::steady_clock::now();
  while (times.size() < count) {
    const int result = device.ReadPacket(packet);
    // EAGAIN means no frame yet: the loop retries without sleeping until a frame comes or ten
    // seconds pass since the start.
    if (result == AVERROR(EAGAIN)) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;  // no frames came
      continue;
    }
    EXPECT_GT(result, 0);
    if (result <= 0) break;
    // Each packet must hold exactly frameSize bytes, for example 1280 * 720 * 2 = 1843200 for a
    // 1280x720 YUYV frame.
    EXPECT_EQ(packet->size, frameSize);
    times.push_back(packet->pts);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return times;
}

int ReadUntilEnd(DeviceContext& device, std::chrono::milliseconds limit) {
  AVPacket* packet = av_packet_alloc();
  int result = 0;
  const auto start = std::chrono::steady_clock::now();
  // Reads on through packets and EAGAIN; the first other error, such as AVERROR_EOF, ends the loop
  // and is returned.
  while ((result = device.ReadPacket(packet)) >= 0 || result == AVERROR(EAGAIN)) {
    av_packet_unref(packet);
    // The limit is checked only after a read returns, and once it is passed the result becomes 0.
    if (std::chrono::steady_clock::now() - start > limit) {
      result = 0;
      break;
    }
  }
  av_packet_free(&packet);
  return result;
}

LogCapture::LogCapture() {
  {
    std::lock_guard lock(logMutex);
    logLines.clear();
  }
  // Clears the lines of any earlier capture; the callback stays installed until the destructor
  // puts FFmpeg's default back.
  av_log_set_callback(&LogCapture::Callback);
}

LogCapture::~LogCapture() { av_log_set_callback(av_log_default_callback); }

// The logging object is ignored, so only the level and the formatted text are kept.
void LogCapture::Callback(void*, int level, const char* format, va_list arguments) {
  char text[2048];
  // Text longer than the buffer is cut to 2047 characters, and any trailing newline stays in, so
  // Contains has to include it.
  std::vsnprintf(text, sizeof text, format, arguments);
  std::lock_guard lock(logMutex);
  logLines.push_back({level, text});
}

// Returns a copy, so callers can go through it while logging goes on.
std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(logMutex);
  return logLines;
}

// Matches the whole text exactly, not a part of it, and at exactly this level.
bool LogCapture::Contains(const std::string& text, int level) const {
  for (const Line& line : Lines()) {
    if (line.text == text && line.level == level) return true;
  }
  return false;
}

bool LogCapture::Contains(const std::string& text) const {
  for (const Line& line : Lines()) {
    if (line.text == text) return true;
  }
  return false;
}

DeviceCatalog TestDeviceCatalog() {
  DeviceCatalog catalog;
  catalog.Video.push_back({"Vexlo Test Camera", "", true});
  catalog.Audio.push_back({"Vexlo Test Microphone", "", true});
  return catalog;
}
