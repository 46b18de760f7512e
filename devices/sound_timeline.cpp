#include "devices/sound_timeline.h"

#include <algorithm>
#include <cmath>

namespace {

// While the clock settles after a start, the earliest-looking buffer sets the origin: a buffer
// is never early, but the first ones can come late in a burst.
constexpr int64_t kSettleUs = 2000000;
// Correction starts beyond this offset and goes on until the offset is back within kEnoughUs.
constexpr double kStartCorrectingUs = 8000;
constexpr double kEnoughUs = 1000;
// Averages the delivery jitter over some fifty buffers.
constexpr double kSmoothing = 0.02;
// At most one frame in every 500 is dropped or repeated (2000 ppm).
constexpr long kFramesPerChange = 500;

}  // namespace

SoundTimeline::SoundTimeline(int sampleRate, int blockAlign, uint8_t silence)
    : rate_(sampleRate > 0 ? sampleRate : 1), blockAlign_(blockAlign > 0 ? blockAlign : 1), silence_(silence) {}

void SoundTimeline::Restart() { anchored_ = false; }

std::vector<uint8_t> SoundTimeline::Place(const uint8_t* data, uint32_t bytes, uint32_t framesLost,
                                         int64_t captureTimeUs) {
  const long frames = static_cast<long>(bytes / static_cast<uint32_t>(blockAlign_));
  std::vector<uint8_t> out;
  if (framesLost > 0) {
    ++overruns_;
    lostFrames_ += framesLost;
    out.assign(static_cast<std::size_t>(framesLost) * blockAlign_, silence_);
  }
  if (captureTimeUs == 0) {
    out.insert(out.end(), data, data + static_cast<std::size_t>(frames) * blockAlign_);
    return out;
  }

  const int64_t arrived = framesLost + frames;
  const auto framesUs = [this](int64_t count) { return static_cast<double>(count) * 1e6 / rate_; };
  if (!anchored_) {
    anchored_ = true;
    anchorUs_ = captureTimeUs;
    placedFrames_ = 0;
    originUs_ = captureTimeUs - static_cast<int64_t>(framesUs(arrived));
    smoothedUs_ = 0;
    correcting_ = false;
  }
  const double before = framesUs(placedFrames_ + arrived) - static_cast<double>(captureTimeUs - originUs_);
  long change = 0;
  if (captureTimeUs - anchorUs_ < kSettleUs) {
    if (before > 0) originUs_ -= static_cast<int64_t>(before);  // this buffer came sooner
  } else {
    smoothedUs_ += (before - smoothedUs_) * kSmoothing;
    if (std::abs(smoothedUs_) > kStartCorrectingUs) correcting_ = true;
    if (std::abs(smoothedUs_) < kEnoughUs) correcting_ = false;
    if (correcting_) {
      const long most = std::max(1L, frames / kFramesPerChange);
      change = smoothedUs_ > 0 ? -most : most;  // ahead: drop frames; behind: repeat them
      smoothedUs_ += framesUs(change);
    }
  }
  AppendAdjusted(data, frames, change, out);
  placedFrames_ += arrived + change;
  offsetUs_ = framesUs(placedFrames_) - static_cast<double>(captureTimeUs - originUs_);
  return out;
}

// Drops (change < 0) or repeats (change > 0) |change| frames spread evenly through the buffer.
void SoundTimeline::AppendAdjusted(const uint8_t* data, long frames, long change, std::vector<uint8_t>& out) const {
  const long count = std::min(std::abs(change), frames);
  long next = 1;
  for (long frame = 0; frame < frames; ++frame) {
    const uint8_t* sample = data + static_cast<std::size_t>(frame) * blockAlign_;
    const bool marked = next <= count && frame == next * frames / (count + 1);
    if (marked) ++next;
    if (marked && change < 0) continue;
    out.insert(out.end(), sample, sample + blockAlign_);
    if (marked) out.insert(out.end(), sample, sample + blockAlign_);
  }
}
