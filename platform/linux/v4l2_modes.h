#pragma once
// What a V4L2 camera offers (formats, frame sizes, frame intervals) and which of it to ask for a
// wanted size and rate: a raw format that reaches the rate at that size, else MJPEG, else H264,
// else the smallest larger size (or the largest there is) at the best rate it has; the picture is then
// scaled downstream, and never enlarged while the camera has a larger one.

#include "platform/v4l2_system.h"

#include <cstdint>
#include <optional>
#include <vector>

// Seconds per frame as V4L2 writes them.
struct V4l2Interval {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
  double FramesPerSecond() const { return numerator ? static_cast<double>(denominator) / numerator : 0; }
};

// A frame period in microseconds as an interval, and back (0 for an interval that names none or
// does not fit).
V4l2Interval IntervalOfMicros(uint32_t microSecPerFrame);
uint32_t MicrosOfInterval(const V4l2Interval& interval);

struct V4l2SizeOffer {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<V4l2Interval> intervals;  // empty when the camera names none
};

struct V4l2FormatOffer {
  uint32_t pixelFormat = 0;
  std::vector<V4l2SizeOffer> sizes;
};

struct V4l2Mode {
  uint32_t pixelFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  V4l2Interval interval;  // numerator 0 when the camera names no interval for this size
};

// The camera's formats that this program can turn into pictures, with their discrete frame sizes
// and intervals (a stepwise range is offered by its largest size and its fastest and slowest
// intervals).
std::vector<V4l2FormatOffer> EnumerateV4l2Modes(IV4l2System& system, int fd);

// The mode to ask for `width` x `height` at `interval`; nullopt when nothing is offered.
std::optional<V4l2Mode> ChooseV4l2Mode(const std::vector<V4l2FormatOffer>& offers, uint32_t width,
                                       uint32_t height, V4l2Interval interval);
