/*
 * Translates between PipeWire's SPA video format parameters and V4L2's pixel formats, sizes and
 * frame intervals. AddPipeWireFormatOffers reads one EnumFormat pod through ValuesOf, which picks
 * out a property's values and drops an enumeration's leading default. PixelFormatsOf, SizesOf and
 * IntervalsOf turn those values into V4L2 terms, and the results are merged into offers by pixel
 * format. BuildPipeWireFormat goes the other way and writes one fixed mode as a pod.
 * ParsePipeWireFormat reuses the offer reader on a negotiated format and takes the first format,
 * size and rate it yields.
 */
#include "platform/linux/pipewire_formats.h"

#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>
#include <spa/param/format-utils.h>
#include <spa/param/param.h>
#include <spa/param/video/raw.h>
#include <spa/pod/iter.h>

#include <algorithm>
#include <utility>

namespace {

// The raw formats both worlds share: SPA's and V4L2's name for each.
constexpr std::pair<uint32_t, uint32_t> RawFormats[] = {
    {SPA_VIDEO_FORMAT_YUY2, V4L2_PIX_FMT_YUYV},   {SPA_VIDEO_FORMAT_UYVY, V4L2_PIX_FMT_UYVY},
    {SPA_VIDEO_FORMAT_NV12, V4L2_PIX_FMT_NV12},   {SPA_VIDEO_FORMAT_NV21, V4L2_PIX_FMT_NV21},
    {SPA_VIDEO_FORMAT_I420, V4L2_PIX_FMT_YUV420}, {SPA_VIDEO_FORMAT_YV12, V4L2_PIX_FMT_YVU420},
    {SPA_VIDEO_FORMAT_BGR, V4L2_PIX_FMT_BGR24},   {SPA_VIDEO_FORMAT_RGB, V4L2_PIX_FMT_RGB24},
    {SPA_VIDEO_FORMAT_BGRx, V4L2_PIX_FMT_XBGR32}, {SPA_VIDEO_FORMAT_BGRA, V4L2_PIX_FMT_ABGR32},
    {SPA_VIDEO_FORMAT_GRAY8, V4L2_PIX_FMT_GREY},
};

// The values of a property: a plain value, or the choices of an enumeration (without its
// default, which repeats one of them), or a range as its default, minimum and maximum.
struct PropertyValues {
  // Points at the first value's body; the values lie back to back, each the size of the pod's
  // type.
  const void* values = nullptr;
  uint32_t count = 0;
  // Range yields default, minimum and maximum; Step adds a fourth value, the step.
  uint32_t choice = SPA_CHOICE_None;
};

std::optional<PropertyValues> ValuesOf(const spa_pod* object, uint32_t key, uint32_t valueType) {
  const spa_pod_prop* property = spa_pod_find_prop(object, nullptr, key);
  if (!property) return std::nullopt;
  PropertyValues found;
  const spa_pod* values = spa_pod_get_values(&property->value, &found.count, &found.choice);
  // A wrong value type or an empty property counts as absent, so callers never reinterpret the
  // bytes as the wrong type.
  if (values->type != valueType || found.count == 0) return std::nullopt;
  found.values = SPA_POD_BODY_CONST(values);
  // An enumeration's first value is its default and repeats a later choice, so it is skipped by
  // one element's size (values->size). An enumeration holding only its default keeps it.
  if (found.choice == SPA_CHOICE_Enum && found.count > 1) {
    found.values = static_cast<const uint8_t*>(found.values) + values->size;
    --found.count;
  }
  return found;
}

// Copies `count` values, which is correct only when Value matches the pod type that ValuesOf
// checked.
template <typename Value>
std::vector<Value> ListOf(const PropertyValues& property) {
  const auto* values = static_cast<const Value*>(property.values);
  return std::vector<Value>(values, values + property.count);
}

std::vector<uint32_t> PixelFormatsOf(const spa_pod* format, uint32_t mediaSubtype) {
  // A compressed subtype stands for exactly one pixel format, or for none when it is not MJPEG or
  // H.264.
  if (mediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
    const uint32_t pixelFormat = V4l2FormatOfSpaSubtype(mediaSubtype);
    return pixelFormat ? std::vector<uint32_t>{pixelFormat} : std::vector<uint32_t>{};
  }
  const auto property = ValuesOf(format, SPA_FORMAT_VIDEO_format, SPA_TYPE_Id);
  std::vector<uint32_t> pixelFormats;
  if (!property) return pixelFormats;
  for (const uint32_t spaFormat : ListOf<uint32_t>(*property)) {
    // SPA formats missing from RawFormats are dropped, so the result can be empty even when the
    // property exists.
    if (const uint32_t pixelFormat = V4l2FormatOfSpaRaw(spaFormat)) pixelFormats.push_back(pixelFormat);
  }
  return pixelFormats;
}

// A range's bounds may be the type's limits rather than the camera's ("any size, converted").
constexpr uint32_t LargestRealSide = 16384;
// Rates of 1000 frames per second or more count as a type's limit rather than a camera's;
// 2147483647/1 is dropped while 30/1 is kept.
constexpr uint32_t FastestRealRate = 1000;

bool IsRange(const PropertyValues& property) {
  return property.choice == SPA_CHOICE_Range || property.choice == SPA_CHOICE_Step;
}

// A range as its default and its largest size, when that is a real one.
std::vector<spa_rectangle> SizesOf(const spa_pod* format) {
  const auto property = ValuesOf(format, SPA_FORMAT_VIDEO_size, SPA_TYPE_Rectangle);
  if (!property) return {};
  std::vector<spa_rectangle> sizes = ListOf<spa_rectangle>(*property);
  // For a range, sizes holds [default, min, max, …]. For example, default 640x480 with max
  // 8192x8192 gives [640x480, 8192x8192]; a max of 2147483647 on a side, or a max equal to the
  // default, leaves only 640x480.
  if (IsRange(*property) && sizes.size() > 2) {
    const spa_rectangle largest = sizes[2];
    sizes.resize(1);
    if (largest.width <= LargestRealSide && largest.height <= LargestRealSide &&
        (largest.width != sizes[0].width || largest.height != sizes[0].height)) {
      sizes.push_back(largest);
    }
  }
  return sizes;
}

// Seconds per frame, as V4L2 writes them: a range as its default, slowest and fastest real rate;
// a rate of 0 (variable) names no interval.
std::vector<V4l2Interval> IntervalsOf(const spa_pod* format) {
  const auto property = ValuesOf(format, SPA_FORMAT_VIDEO_framerate, SPA_TYPE_Fraction);
  std::vector<V4l2Interval> intervals;
  if (!property) return intervals;
  for (const spa_fraction& rate : ListOf<spa_fraction>(*property)) {
    // The num and denom tests run first, so the integer division never divides by zero. A 0/1 rate
    // (variable, or a range's minimum) is not real and is dropped.
    const bool real = rate.num && rate.denom && rate.num / rate.denom < FastestRealRate;
    // The fraction is flipped from frames per second to seconds per frame: a rate of 30/1 becomes
    // the interval 1/30.
    const V4l2Interval interval{rate.denom, rate.num};
    // Rates with the same FramesPerSecond (60/2 and 30/1) are listed once, in the order first met.
    const bool listed = std::any_of(intervals.begin(), intervals.end(), [&](const V4l2Interval& known) {
      return known.FramesPerSecond() == interval.FramesPerSecond();
    });
    if (real && !listed) intervals.push_back(interval);
  }
  return intervals;
}

}  // namespace

// A linear search of RawFormats; 0 for a format the table does not name.
uint32_t V4l2FormatOfSpaRaw(uint32_t spaVideoFormat) {
  for (const auto& [spa, v4l2] : RawFormats) {
    if (spa == spaVideoFormat) return v4l2;
  }
  return 0;
}

uint32_t V4l2FormatOfSpaSubtype(uint32_t mediaSubtype) {
  switch (mediaSubtype) {
    case SPA_MEDIA_SUBTYPE_mjpg: return V4L2_PIX_FMT_MJPEG;
    case SPA_MEDIA_SUBTYPE_h264: return V4L2_PIX_FMT_H264;
    default: return 0;
  }
}

void AddPipeWireFormatOffers(const spa_pod* enumFormat, std::vector<V4l2FormatOffer>& offers) {
  uint32_t mediaType = 0, mediaSubtype = 0;
  if (spa_format_parse(enumFormat, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video) return;
  const std::vector<spa_rectangle> sizes = SizesOf(enumFormat);
  const std::vector<V4l2Interval> intervals = IntervalsOf(enumFormat);
  for (const uint32_t pixelFormat : PixelFormatsOf(enumFormat, mediaSubtype)) {
    // Merges by pixel format, so two EnumFormat parameters for the same format add their sizes to
    // one offer. A size offered twice is appended twice.
    auto offer = std::find_if(offers.begin(), offers.end(),
                              [pixelFormat](const V4l2FormatOffer& known) { return known.pixelFormat == pixelFormat; });
    if (offer == offers.end()) offer = offers.insert(offers.end(), V4l2FormatOffer{pixelFormat, {}});
    // Every size of this parameter shares the same interval list. When no size was read, the offer
    // is still created, with no sizes.
    for (const spa_rectangle& size : sizes) offer->sizes.push_back({size.width, size.height, intervals});
  }
}

// Writes into the builder's buffer, so the returned pod lives only as long as that buffer. The
// object uses the EnumFormat id. A raw pixel format absent from RawFormats gets no format
// property.
const spa_pod* BuildPipeWireFormat(spa_pod_builder& builder, const V4l2Mode& mode) {
  spa_pod_frame frame{};
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
  spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
  const V4l2FormatKind kind = V4l2FormatKindOf(mode.pixelFormat);
  spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
  if (kind == V4l2FormatKind::Raw) {
    spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);
    for (const auto& [spa, v4l2] : RawFormats) {
      if (v4l2 != mode.pixelFormat) continue;
      spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
      spa_pod_builder_id(&builder, spa);
      break;
    }
  } else {
    // Any compressed kind other than MJPEG is written as H.264.
    spa_pod_builder_id(&builder, kind == V4l2FormatKind::Mjpeg ? SPA_MEDIA_SUBTYPE_mjpg : SPA_MEDIA_SUBTYPE_h264);
  }
  spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
  spa_pod_builder_rectangle(&builder, mode.width, mode.height);
  // A zero numerator names no interval, so no framerate is written and the node picks one.
  // Otherwise an interval of 1/30 is written as the rate 30/1.
  if (mode.interval.numerator) {
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_fraction(&builder, mode.interval.denominator, mode.interval.numerator);
  }
  return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
}

// A negotiated format holds single values, so the first offer, size and interval are its only
// ones. A negotiated rate of 0/1 is dropped by IntervalsOf, which leaves the default
// V4l2Interval{}.
std::optional<V4l2Mode> ParsePipeWireFormat(const spa_pod* format) {
  std::vector<V4l2FormatOffer> offers;
  AddPipeWireFormatOffers(format, offers);
  if (offers.empty() || offers[0].sizes.empty()) return std::nullopt;
  const V4l2SizeOffer& size = offers[0].sizes[0];
  return V4l2Mode{offers[0].pixelFormat, size.width, size.height, size.intervals.empty() ? V4l2Interval{} : size.intervals[0]};
}
