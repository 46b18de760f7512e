/*
 * Test-pattern capture driver: the format and rate can change only before StartSequenceNoFile
 * starts the capture thread. That thread reads them once, then draws and delivers frames on a
 * fixed schedule until the destructor sets stopping_ and wakes it. Because thread_ stays joinable
 * until then, a second start is refused, and so is any format or rate change after the first
 * start.
 */
#include "platform/sim/test_pattern_driver.h"

#include "platform/sim/test_pattern_picture.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
constexpr int MaxSide = 8192;
constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
constexpr uint32_t DefaultMicroSecPerFrame = 40000;

uint32_t ImageSize(const BITMAPINFOHEADER& header) {
  // Three bytes per pixel with no row padding; the default 640x480 gives 921600 bytes.
  return static_cast<uint32_t>(header.biWidth) * 3 * static_cast<uint32_t>(header.biHeight);
}
}  // namespace

TestPatternDriver::TestPatternDriver() {
  header_.biWidth = DefaultWidth;
  header_.biHeight = DefaultHeight;
  header_.biBitCount = 24;
  header_.biCompression = BI_RGB;
  header_.biSizeImage = ImageSize(header_);
  parms_.dwRequestMicroSecPerFrame = DefaultMicroSecPerFrame;
}

TestPatternDriver::~TestPatternDriver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopRequested_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TestPatternDriver::AcceptFormat(BITMAPINFOHEADER& header) {
  if (thread_.joinable()) return false;
  if (header.biCompression != BI_RGB || header.biBitCount != 24) return false;
  if (header.biWidth > MaxSide || header.biHeight > MaxSide) return false;
  header.biSizeImage = ImageSize(header);
  return true;
}

bool TestPatternDriver::SetSequenceSetup(const CAPTUREPARMS& parms) {
  if (thread_.joinable()) return false;
  CAPTUREPARMS reachable = parms;
  const auto fastest = static_cast<uint32_t>(1'000'000 / ListedFramesPerSecond);
  // fastest is 1000000 / 30 = 33333 µs, so a request for 20000 µs is stored as 33333, while the
  // default 40000 (25 frames a second) stays as it is.
  reachable.dwRequestMicroSecPerFrame = std::max(parms.dwRequestMicroSecPerFrame, fastest);
  return CaptureDriverBase::SetSequenceSetup(reachable);
}

bool TestPatternDriver::StartSequenceNoFile() {
  if (thread_.joinable()) return false;
  thread_ = std::thread([this] { CaptureLoop(); });
  return true;
}

void TestPatternDriver::CaptureLoop() {
  using Clock = std::chrono::steady_clock;
  const TestPatternPicture picture(header_.biWidth, header_.biHeight);
  std::vector<uint8_t> frame(ImageSize(header_));
  const std::chrono::microseconds interval(parms_.dwRequestMicroSecPerFrame);
  const Clock::time_point start = Clock::now();

  for (uint32_t frameNumber = 0;; ++frameNumber) {
    // Like a camera, a late capture thread skips the frames it missed instead of bursting.
    const auto late = Clock::now() - (start + interval * frameNumber);
    // Example at 40 ms per frame: waking 130 ms after frame 5 was due gives late / interval = 3,
    // so frame 8 is the next one drawn.
    if (late > interval) frameNumber += static_cast<uint32_t>(late / interval);
    const Clock::time_point due = start + interval * frameNumber;
    {
      std::unique_lock lock(mutex_);
      // wait_until returns the predicate's value, which is true only when the destructor asked to
      // stop; the frame's time is its due time, not the time the thread woke.
      if (stopRequested_.wait_until(lock, due, [this] { return stopping_; })) return;
    }
    const auto captured = std::chrono::duration_cast<std::chrono::milliseconds>(due - start);
    picture.Draw(frame.data(), frameNumber, static_cast<uint32_t>(captured.count()));
    VIDEOHDR header;
    header.lpData = frame.data();
    header.dwBufferLength = static_cast<uint32_t>(frame.size());
    header.dwBytesUsed = static_cast<uint32_t>(frame.size());
    header.dwTimeCaptured = static_cast<uint32_t>(captured.count());
    DeliverFrame(header);
  }
}
