#pragma once
// How the frames of a V4L2 node become the frames a capture driver's bitmap header describes:
// which header each node format is delivered as, and the conversion of one frame (rows without
// padding, planes in I420 order, blue before red).

#include "platform/capture_driver.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Kinds in the order they are preferred when several reach the wanted size and rate.
enum class V4l2FormatKind { Raw = 0, Mjpeg = 1, H264 = 2, Unusable = 3 };
V4l2FormatKind V4l2FormatKindOf(uint32_t pixelFormat);
// Among raw formats, lower is preferred: full colour before reduced colour and grey.
int V4l2RawFormatRank(uint32_t pixelFormat);

// The header a node format is delivered as: its compression and bit count.
struct V4l2HeaderFormat {
  uint32_t compression;
  uint16_t bitCount;
};
V4l2HeaderFormat V4l2ToHeaderFormat(uint32_t pixelFormat);

// One frame as the node lays it out.
struct V4l2FrameLayout {
  uint32_t pixelFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerLine = 0;  // of the first plane, padding included; 0 for compressed formats
};

// Bytes of one delivered frame of this layout; 0 for compressed formats, whose size varies.
size_t DeliveredFrameSize(const V4l2FrameLayout& layout);

// The bitmap header of frames of this layout as delivered; a compressed frame, whose size varies,
// is given `compressedSize`.
BITMAPINFOHEADER DeliveredHeader(const V4l2FrameLayout& layout, uint32_t compressedSize);

// Turns `bytesUsed` bytes of a node frame into the delivered form. Returns the frame to deliver:
// `data` itself when it is delivered as it is, else `converted`. Null when the frame is too short
// for its layout.
const uint8_t* ConvertV4l2Frame(const V4l2FrameLayout& layout, const uint8_t* data, size_t bytesUsed,
                                std::vector<uint8_t>& converted, size_t* deliveredSize);
