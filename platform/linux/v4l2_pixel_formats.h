#pragma once
// How V4L2 pixel formats and the capture drivers' bitmap headers describe the same frames.

#include "platform/capture_driver.h"

#include <cstdint>
#include <vector>

// A V4L2 pixel format as the bitmap header's compression and bit count. Frames of RGB24 nodes
// need their red and blue swapped to match the header's blue-first order.
struct V4l2HeaderFormat {
  uint32_t compression;
  uint16_t bitCount;
  bool swapRedBlue;
};
V4l2HeaderFormat V4l2ToHeaderFormat(uint32_t pixelFormat);

// The V4L2 pixel formats that deliver a header's compression, best first.
std::vector<uint32_t> HeaderToV4l2Formats(const BITMAPINFOHEADER& header);
