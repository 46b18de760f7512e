#pragma once
// A V4L2 video capture node as a capture driver: the node's current format as the bitmap header,
// the frame interval set through VIDIOC_S_PARM, memory-mapped streaming with a capture thread
// that hands every dequeued frame to the callback. When the node goes away (ENODEV) the thread
// ends and no more frames arrive.

#include "platform/capture_driver_base.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class V4l2CaptureDriver : public CaptureDriverBase {
 public:
  // The node's card name and the driver version ("major.minor.patch"); false when the node
  // cannot be opened or does not capture video.
  static bool Describe(const std::string& nodePath, std::string* cardName, std::string* version);
  // Null when the node cannot be opened or its format cannot be expressed as a bitmap header.
  static std::unique_ptr<V4l2CaptureDriver> Open(const std::string& nodePath);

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

  explicit V4l2CaptureDriver(int fd);
  bool ReadCurrentFormat();
  bool MapBuffers();
  void UnmapBuffers();
  void CaptureLoop();
  void DeliverBuffer(unsigned index, uint32_t bytesUsed, uint32_t milliseconds);

  int fd_;
  int wakeFd_;                // eventfd that ends the capture thread
  uint32_t pixelFormat_ = 0;  // the node's V4L2 pixel format
  uint32_t bytesPerLine_ = 0; // the node's row stride, padding included
  bool swapRedBlue_ = false;  // RGB24 frames are turned into the BGR order of the header
  std::vector<MappedBuffer> buffers_;
  std::vector<uint8_t> converted_;
  std::thread thread_;
};
