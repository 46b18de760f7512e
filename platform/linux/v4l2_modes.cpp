#include "platform/linux/v4l2_modes.h"

#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <tuple>

namespace {

// A rate within one percent of the wanted one reaches it (30000/1001 for 30).
constexpr double RateTolerance = 0.99;

std::vector<V4l2Interval> EnumerateIntervals(IV4l2System& system, int fd, uint32_t pixelFormat,
                                             uint32_t width, uint32_t height) {
  std::vector<V4l2Interval> intervals;
  for (uint32_t index = 0;; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    if (system.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) break;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      intervals.push_back({interval.discrete.numerator, interval.discrete.denominator});
      continue;
    }
    intervals.push_back({interval.stepwise.min.numerator, interval.stepwise.min.denominator});
    intervals.push_back({interval.stepwise.max.numerator, interval.stepwise.max.denominator});
    break;
  }
  return intervals;
}

std::vector<V4l2SizeOffer> EnumerateSizes(IV4l2System& system, int fd, uint32_t pixelFormat) {
  std::vector<V4l2SizeOffer> sizes;
  for (uint32_t index = 0;; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = pixelFormat;
    if (system.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
    V4l2SizeOffer offer;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      offer.width = size.discrete.width;
      offer.height = size.discrete.height;
    } else {
      offer.width = size.stepwise.max_width;
      offer.height = size.stepwise.max_height;
    }
    offer.intervals = EnumerateIntervals(system, fd, pixelFormat, offer.width, offer.height);
    sizes.push_back(std::move(offer));
    if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
  }
  return sizes;
}

bool Reaches(const V4l2Interval& offered, double wantedRate) {
  return offered.numerator && offered.FramesPerSecond() >= wantedRate * RateTolerance;
}

// Of the intervals that reach the rate the slowest (closest to the wanted one), else the fastest.
V4l2Interval PickInterval(const std::vector<V4l2Interval>& intervals, double wantedRate) {
  V4l2Interval best;
  for (const V4l2Interval& offered : intervals) {
    const bool reaches = Reaches(offered, wantedRate);
    const bool bestReaches = Reaches(best, wantedRate);
    if (!best.numerator || (reaches && (!bestReaches || offered.FramesPerSecond() < best.FramesPerSecond())) ||
        (!reaches && !bestReaches && offered.FramesPerSecond() > best.FramesPerSecond())) {
      best = offered;
    }
  }
  return best;
}

// Whether a picture of this size can be scaled down to the wanted one, not up.
bool Covers(const V4l2SizeOffer& size, uint32_t width, uint32_t height) {
  return size.width >= width && size.height >= height;
}

}  // namespace

V4l2Interval IntervalOfMicros(uint32_t microSecPerFrame) {
  constexpr uint32_t microsPerSecond = 1000000;
  const uint32_t divisor = std::gcd(microSecPerFrame, microsPerSecond);
  return {microSecPerFrame / divisor, microsPerSecond / divisor};
}

uint32_t MicrosOfInterval(const V4l2Interval& interval) {
  if (interval.numerator == 0 || interval.denominator == 0) return 0;
  const uint64_t micros = uint64_t{interval.numerator} * 1000000 / interval.denominator;
  return micros <= UINT32_MAX ? static_cast<uint32_t>(micros) : 0;
}

std::vector<V4l2FormatOffer> EnumerateV4l2Modes(IV4l2System& system, int fd) {
  std::vector<V4l2FormatOffer> offers;
  for (uint32_t index = 0;; ++index) {
    v4l2_fmtdesc description{};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (system.Ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0) break;
    if (V4l2FormatKindOf(description.pixelformat) == V4l2FormatKind::Unusable) continue;
    offers.push_back({description.pixelformat, EnumerateSizes(system, fd, description.pixelformat)});
  }
  return offers;
}

std::optional<V4l2Mode> ChooseV4l2Mode(const std::vector<V4l2FormatOffer>& offers, uint32_t width,
                                       uint32_t height, V4l2Interval interval) {
  const double wantedRate = interval.FramesPerSecond();
  std::optional<V4l2Mode> best;
  // Lower is better: a size that covers the wanted one (else the largest, so that a picture is
  // never enlarged while the camera has a larger one), among those covering one that reaches the
  // rate, the smallest, one that reaches the rate at that size, the kind of format, its rank.
  std::tuple<bool, bool, double, bool, int, int> bestScore;
  for (const V4l2FormatOffer& format : offers) {
    const V4l2FormatKind kind = V4l2FormatKindOf(format.pixelFormat);
    if (kind == V4l2FormatKind::Unusable) continue;
    for (const V4l2SizeOffer& size : format.sizes) {
      const V4l2Interval picked = PickInterval(size.intervals, wantedRate);
      // A camera that names no interval is taken at its word.
      const bool reaches = size.intervals.empty() || Reaches(picked, wantedRate);
      const bool covers = Covers(size, width, height);
      const double area = static_cast<double>(size.width) * size.height;
      const auto score = std::make_tuple(!covers, covers && !reaches, covers ? area : -area, !reaches,
                                         static_cast<int>(kind), V4l2RawFormatRank(format.pixelFormat));
      if (!best || score < bestScore) {
        best = V4l2Mode{format.pixelFormat, size.width, size.height, picked};
        bestScore = score;
      }
    }
  }
  return best;
}
