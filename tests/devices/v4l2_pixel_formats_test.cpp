// How V4L2 pixel formats become bitmap headers and back.

#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

namespace {

TEST(V4l2PixelFormatsTest, NodeFormatsBecomeHeadersTheCaptureInputUnderstands) {
  const struct {
    uint32_t pixelFormat;
    uint32_t compression;
    uint16_t bitCount;
    bool swapRedBlue;
  } cases[] = {
      {V4L2_PIX_FMT_YUYV, MakeFourCC('Y', 'U', 'Y', '2'), 16, false},
      {V4L2_PIX_FMT_YUV420, MakeFourCC('I', '4', '2', '0'), 12, false},
      {V4L2_PIX_FMT_UYVY, MakeFourCC('U', 'Y', 'V', 'Y'), 16, false},
      {V4L2_PIX_FMT_MJPEG, MakeFourCC('M', 'J', 'P', 'G'), 24, false},
      {V4L2_PIX_FMT_JPEG, MakeFourCC('M', 'J', 'P', 'G'), 24, false},
      {V4L2_PIX_FMT_BGR24, BI_RGB, 24, false},
      {V4L2_PIX_FMT_RGB24, BI_RGB, 24, true},
      {V4L2_PIX_FMT_XBGR32, BI_RGB, 32, false},
      {V4L2_PIX_FMT_H264, MakeFourCC('H', '2', '6', '4'), 0, false},
  };
  for (const auto& c : cases) {
    const V4l2HeaderFormat format = V4l2ToHeaderFormat(c.pixelFormat);
    EXPECT_EQ(format.compression, c.compression) << c.pixelFormat;
    EXPECT_EQ(format.bitCount, c.bitCount) << c.pixelFormat;
    EXPECT_EQ(format.swapRedBlue, c.swapRedBlue) << c.pixelFormat;
  }
}

TEST(V4l2PixelFormatsTest, HeadersAskForTheNodeFormatsThatDeliverThem) {
  const struct {
    uint32_t compression;
    uint16_t bitCount;
    std::vector<uint32_t> expected;
  } cases[] = {
      {BI_RGB, 24, {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24}},
      {MakeFourCC('Y', 'U', 'Y', '2'), 16, {V4L2_PIX_FMT_YUYV}},
      {MakeFourCC('I', '4', '2', '0'), 12, {V4L2_PIX_FMT_YUV420}},
      {MakeFourCC('M', 'J', 'P', 'G'), 24, {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG}},
      {BI_RGB, 4, {}},
  };
  for (const auto& c : cases) {
    BITMAPINFOHEADER header;
    header.biCompression = c.compression;
    header.biBitCount = c.bitCount;
    EXPECT_EQ(HeaderToV4l2Formats(header), c.expected) << c.compression;
  }
}

}  // namespace
