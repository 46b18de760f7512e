#pragma once
// The driver connection of a vfwcapture input. Creating and destroying it has no thread
// affinity here: the V4L2 and simulated drivers may be connected and disconnected from any
// thread, so no hop to the main thread is needed.

#include "platform/capture_driver.h"

#include <memory>

struct VfwCaptureContext;

struct VfwCaptureWindow {
  std::unique_ptr<ICaptureDriver> Driver;  // null until connected
};

class TVFWCapture {
 public:
  explicit TVFWCapture(VfwCaptureContext* record) : record_(record) {}
  ~TVFWCapture();
  TVFWCapture(const TVFWCapture&) = delete;
  TVFWCapture& operator=(const TVFWCapture&) = delete;

  // Creates the connection holder and publishes it in the record's CaptureWindow.
  void CreateCaptureWindow();
  // Unpublishes the holder first (so late frames are refused), detaches the frame callback,
  // disconnects the driver and forgets the record.
  void DestroyCaptureWindow();

 private:
  VfwCaptureContext* record_;
  std::unique_ptr<VfwCaptureWindow> window_;
};
