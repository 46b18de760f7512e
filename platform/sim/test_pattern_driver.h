#pragma once
// The test camera's driver: BGR24 frames of a moving test pattern at the requested size and
// rate, produced in real time on a capture thread of its own.

#include "platform/capture_driver_base.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TestPatternDriver : public CaptureDriverBase {
 public:
  static constexpr const char* Version = "1.0";
  TestPatternDriver();
  ~TestPatternDriver() override;
  bool StartSequenceNoFile() override;

 protected:
  bool AcceptFormat(BITMAPINFOHEADER& header) override;

 private:
  void CaptureLoop();

  std::mutex mutex_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  std::thread thread_;
};
