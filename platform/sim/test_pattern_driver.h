#pragma once
// The test camera's driver: BGR24 frames of a moving test pattern at the requested size and
// rate (30 frames a second at most), produced in real time on a capture thread of its own.

#include "platform/capture_driver_base.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class TestPatternDriver : public CaptureDriverBase {
 public:
  static constexpr const char* Version = "1.0";
  // It draws at any size and rate; these are the modes it lists, as a camera lists its own.
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 4> ListedSizes = {{{1920, 1080}, {1280, 720}, {800, 600}, {640, 480}}};
  static constexpr double ListedFramesPerSecond = 30;
  TestPatternDriver();
  ~TestPatternDriver() override;
  // Like a camera it goes no faster than the fastest rate it lists; a faster request gets that.
  bool SetSequenceSetup(const CAPTUREPARMS& parms) override;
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
