#pragma once
// What every capture driver shares: the format header and capture parameters it was given, and
// the frame callback slot that its capture thread calls through.

#include "platform/capture_driver.h"

#include <mutex>

class CaptureDriverBase : public ICaptureDriver {
 public:
  size_t VideoFormatSize() override { return sizeof(BITMAPINFOHEADER); }
  bool GetVideoFormat(void* format, size_t size) override;
  bool SetVideoFormat(const void* format, size_t size) override;
  bool GetSequenceSetup(CAPTUREPARMS* parms) override;
  bool SetSequenceSetup(const CAPTUREPARMS& parms) override;
  bool SetFrameCallback(FrameCallback callback) override;
  void SetEndCallback(EndCallback callback) override;

 protected:
  // Whether the driver can deliver exactly this picture size and pixel layout; it may fill in
  // derived fields (biSizeImage). The header becomes the driver's format if so.
  virtual bool AcceptFormat(BITMAPINFOHEADER& header) = 0;
  // Hands a frame to the callback, if one is attached; false when none took it.
  bool DeliverFrame(const VIDEOHDR& frame);
  // Tells the end callback, if one is attached, that the device is gone.
  void DeliverEnd(const std::string& reason);

  BITMAPINFOHEADER header_;
  CAPTUREPARMS parms_;

 private:
  std::mutex callbackMutex_;  // held while the callback runs, so detaching waits for it
  FrameCallback callback_;
  EndCallback endCallback_;
};
