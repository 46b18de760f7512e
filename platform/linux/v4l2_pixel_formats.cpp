#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

V4l2HeaderFormat V4l2ToHeaderFormat(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: return {MakeFourCC('Y', 'U', 'Y', '2'), 16, false};
    case V4L2_PIX_FMT_UYVY: return {MakeFourCC('U', 'Y', 'V', 'Y'), 16, false};
    case V4L2_PIX_FMT_YUV420: return {MakeFourCC('I', '4', '2', '0'), 12, false};
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return {MakeFourCC('M', 'J', 'P', 'G'), 24, false};
    case V4L2_PIX_FMT_BGR24: return {BI_RGB, 24, false};
    case V4L2_PIX_FMT_RGB24: return {BI_RGB, 24, true};
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32: return {BI_RGB, 32, false};
    case V4L2_PIX_FMT_RGB555: return {BI_RGB, 16, false};
    // Other four-character codes (H264, dvsd ...) mean the same thing in both worlds.
    default: return {pixelFormat, 0, false};
  }
}

std::vector<uint32_t> HeaderToV4l2Formats(const BITMAPINFOHEADER& header) {
  if (header.biCompression == BI_RGB) {
    switch (header.biBitCount) {
      case 24: return {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24};
      case 32: return {V4L2_PIX_FMT_XBGR32, V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_ABGR32};
      case 16: return {V4L2_PIX_FMT_RGB555};
      default: return {};
    }
  }
  switch (header.biCompression) {
    case MakeFourCC('Y', 'U', 'Y', '2'): return {V4L2_PIX_FMT_YUYV};
    case MakeFourCC('I', '4', '2', '0'): return {V4L2_PIX_FMT_YUV420};
    case MakeFourCC('M', 'J', 'P', 'G'): return {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG};
    default: return {header.biCompression};
  }
}
