#pragma once
// A PipeWire camera node as a capture driver, for cameras that only the desktop can reach
// (libcamera's MIPI cameras, a sandbox's camera portal). Its modes are asked and chosen as a V4L2
// camera's are (platform/linux/v4l2_modes.h) and its frames converted by the same code; each
// frame carries the time of its buffer. When the node or the server goes away the end callback
// says so and no more frames arrive.

#include "platform/capture_driver_base.h"
#include "platform/linux/pipewire_connection.h"
#include "platform/linux/v4l2_modes.h"
#include "platform/linux/v4l2_pixel_formats.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class PipeWireCaptureDriver : public CaptureDriverBase {
 public:
  // The version of the PipeWire library the drivers run on.
  static std::string Version();
  // Null when the node named `nodeName` cannot be reached or offers nothing this program takes.
  static std::unique_ptr<PipeWireCaptureDriver> Open(const std::string& nodeName);

  ~PipeWireCaptureDriver() override;
  bool SetSequenceSetup(const CAPTUREPARMS& parms) override;
  bool StartSequenceNoFile() override;

 protected:
  bool AcceptFormat(BITMAPINFOHEADER& header) override;

 private:
  PipeWireCaptureDriver(std::unique_ptr<PipeWireConnection> connection, uint32_t nodeId, std::string nodeName,
                        std::vector<V4l2FormatOffer> offers);
  bool ApplyMode(uint32_t width, uint32_t height, uint32_t microSecPerFrame);
  void WatchNode();
  // Stream and registry events, on the connection's loop thread.
  static void OnStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
  static void OnParamChanged(void* data, uint32_t id, const spa_pod* param);
  static void OnProcess(void* data);
  static void OnGlobalRemoved(void* data, uint32_t id);
  void AskForBufferTimes();
  void DeliverBuffer(const spa_buffer& buffer);
  int64_t FrameMicros(const spa_buffer& buffer);
  void End(const std::string& reason);

  std::unique_ptr<PipeWireConnection> connection_;
  uint32_t nodeId_;
  std::string nodeName_;
  std::vector<V4l2FormatOffer> offers_;
  V4l2Mode mode_;
  uint32_t askedWidth_ = 0;
  uint32_t askedHeight_ = 0;
  V4l2FrameLayout layout_;
  pw_registry* registry_ = nullptr;
  spa_hook registryListener_{};
  pw_stream* stream_ = nullptr;
  spa_hook streamListener_{};
  std::atomic<bool> started_{false};
  bool ended_ = false;
  int64_t streamStartMicros_ = 0;
  int64_t firstPts_ = -1;  // nanoseconds, of the first frame that carried its time
  int64_t firstPtsMicros_ = 0;
  std::vector<uint8_t> gathered_;
  std::vector<uint8_t> converted_;
};
