#pragma once
// A V4L2 video capture node as a capture driver. The size asked through the bitmap header and the
// rate asked through the capture parameters are negotiated against what the camera offers
// (platform/linux/v4l2_modes.h); the header and the parameters then tell what the camera really
// delivers. Memory-mapped streaming runs on a capture thread of its own that converts every frame
// into the header's layout and stamps it with the driver's time. When the node goes away
// (ENODEV, POLLERR) the end callback says so and no more frames arrive.

#include "platform/capture_driver_base.h"
#include "platform/linux/v4l2_modes.h"
#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class IV4l2System;

class V4l2CaptureDriver : public CaptureDriverBase {
 public:
  // The node's card name and the driver version ("major.minor.patch"); false when the node
  // cannot be opened or does not capture video.
  static bool Describe(IV4l2System& system, const std::string& nodePath, std::string* cardName,
                       std::string* version);
  // Null when the node cannot be opened or offers nothing this program can turn into pictures.
  static std::unique_ptr<V4l2CaptureDriver> Open(IV4l2System& system, const std::string& nodePath);

  ~V4l2CaptureDriver() override;
  bool SetSequenceSetup(const CAPTUREPARMS& parms) override;
  bool StartSequenceNoFile() override;

 protected:
  bool AcceptFormat(BITMAPINFOHEADER& header) override;

 private:
  struct MappedBuffer {
    void* start = nullptr;
    size_t length = 0;
  };

  V4l2CaptureDriver(IV4l2System& system, int fd, std::string nodePath);
  bool ReadCurrentMode();
  // Chooses and sets the mode for this size and frame interval; header_ and the interval in
  // parms_ then describe what the node delivers.
  bool ApplyMode(uint32_t width, uint32_t height, uint32_t microSecPerFrame);
  bool TakeFormat(const v4l2_format& format);
  void ReadFrameInterval();
  bool MapBuffers();
  void UnmapBuffers();
  void CaptureLoop();
  void DeliverBuffer(const v4l2_buffer& buffer);
  void End(int error);

  IV4l2System& system_;
  int fd_;
  int wakeFd_;  // eventfd that ends the capture thread
  std::string nodePath_;
  std::vector<V4l2FormatOffer> offers_;
  uint32_t askedWidth_ = 0;
  uint32_t askedHeight_ = 0;
  V4l2FrameLayout layout_;
  int64_t streamStartMicros_ = 0;  // CLOCK_MONOTONIC when streaming began
  std::vector<MappedBuffer> buffers_;
  std::vector<uint8_t> converted_;
  std::thread thread_;
};
