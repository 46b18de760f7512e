// How the frames of V4L2 nodes become the frames the capture drivers' bitmap headers describe.

#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

namespace {

// Each row pairs a node's pixel format with the compression code and bit depth the bitmap header
// must carry. YU12, YV12, NV12, NV21 and GREY all land on I420 at 12 bits, RGB565 is widened to
// 24-bit BI_RGB, both JPEG kinds become MJPG at 24 bits, and H264 carries a bit count of 0.
TEST(V4l2PixelFormatsTest, NodeFormatsBecomeHeadersTheCaptureInputUnderstands) {
  const struct {
    uint32_t pixelFormat;
    uint32_t compression;
    uint16_t bitCount;
  } cases[] = {
      {V4L2_PIX_FMT_YUYV, MakeFourCC('Y', 'U', 'Y', '2'), 16},
      {V4L2_PIX_FMT_YUV420, MakeFourCC('I', '4', '2', '0'), 12},
      {V4L2_PIX_FMT_YVU420, MakeFourCC('I', '4', '2', '0'), 12},
      {V4L2_PIX_FMT_NV12, MakeFourCC('I', '4', '2', '0'), 12},
      {V4L2_PIX_FMT_NV21, MakeFourCC('I', '4', '2', '0'), 12},
      {V4L2_PIX_FMT_GREY, MakeFourCC('I', '4', '2', '0'), 12},
      {V4L2_PIX_FMT_UYVY, MakeFourCC('U', 'Y', 'V', 'Y'), 16},
      {V4L2_PIX_FMT_MJPEG, MakeFourCC('M', 'J', 'P', 'G'), 24},
      {V4L2_PIX_FMT_JPEG, MakeFourCC('M', 'J', 'P', 'G'), 24},
      {V4L2_PIX_FMT_BGR24, BI_RGB, 24},
      {V4L2_PIX_FMT_RGB24, BI_RGB, 24},
      {V4L2_PIX_FMT_RGB565, BI_RGB, 24},
      {V4L2_PIX_FMT_XBGR32, BI_RGB, 32},
      {V4L2_PIX_FMT_H264, MakeFourCC('H', '2', '6', '4'), 0},
  };
  for (const auto& c : cases) {
    const V4l2HeaderFormat format = V4l2ToHeaderFormat(c.pixelFormat);
    // Streaming the raw pixel format after each check names the row that failed.
    EXPECT_EQ(format.compression, c.compression) << c.pixelFormat;
    EXPECT_EQ(format.bitCount, c.bitCount) << c.pixelFormat;
  }
}

// 2x2 frames whose rows carry padding (P), which must never reach the delivered frame.
TEST(V4l2PixelFormatsTest, FramesLoseTheirPaddingAndBecomeTheHeadersLayout) {
  constexpr uint8_t P = 0xEE;
  // bytesPerLine is the node's stride, so each stored row is that long, while delivered is the
  // packed frame in the header's layout. For YUYV at 2 pixels of 2 bytes, a stride of 8 leaves 4
  // padding bytes per row, and 8 bytes remain. RGB24 pixels come out with their bytes reversed.
  // NV12 and NV21 keep one interleaved chroma row, and YU12 and YV12 keep two chroma planes at
  // half stride; all four become luma, then U, then V. GREY gains U and V bytes of 128. MJPEG's
  // stride of 0 passes its bytes as they came.
  const struct {
    const char* name;
    uint32_t pixelFormat;
    uint32_t bytesPerLine;
    std::vector<uint8_t> node;
    std::vector<uint8_t> delivered;
  } cases[] = {
      {"YUYV", V4L2_PIX_FMT_YUYV, 8, {10, 20, 30, 40, P, P, P, P, 50, 60, 70, 80, P, P, P, P},
       {10, 20, 30, 40, 50, 60, 70, 80}},
      {"UYVY", V4L2_PIX_FMT_UYVY, 6, {10, 20, 30, 40, P, P, 50, 60, 70, 80, P, P}, {10, 20, 30, 40, 50, 60, 70, 80}},
      {"RGB24 turns blue first", V4L2_PIX_FMT_RGB24, 8, {1, 2, 3, 4, 5, 6, P, P, 7, 8, 9, 10, 11, 12, P, P},
       {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
      {"BGR24", V4L2_PIX_FMT_BGR24, 7, {1, 2, 3, 4, 5, 6, P, 7, 8, 9, 10, 11, 12, P},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"RGB565 red, green, blue, white", V4L2_PIX_FMT_RGB565, 6,
       {0x00, 0xF8, 0xE0, 0x07, P, P, 0x1F, 0x00, 0xFF, 0xFF, P, P},
       {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}},
      {"NV12", V4L2_PIX_FMT_NV12, 4, {1, 2, P, P, 3, 4, P, P, 5, 6, P, P}, {1, 2, 3, 4, 5, 6}},
      {"NV21", V4L2_PIX_FMT_NV21, 4, {1, 2, P, P, 3, 4, P, P, 6, 5, P, P}, {1, 2, 3, 4, 5, 6}},
      {"YU12", V4L2_PIX_FMT_YUV420, 4, {1, 2, P, P, 3, 4, P, P, 5, P, 6, P}, {1, 2, 3, 4, 5, 6}},
      {"YV12", V4L2_PIX_FMT_YVU420, 4, {1, 2, P, P, 3, 4, P, P, 6, P, 5, P}, {1, 2, 3, 4, 5, 6}},
      {"GREY has no colour", V4L2_PIX_FMT_GREY, 4, {1, 2, P, P, 3, 4, P, P}, {1, 2, 3, 4, 128, 128}},
      {"MJPEG as it came", V4L2_PIX_FMT_MJPEG, 0, {0xFF, 0xD8, 1, 2, 0xFF, 0xD9}, {0xFF, 0xD8, 1, 2, 0xFF, 0xD9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The layout is format, width 2, height 2 and stride, the same for every row of the table.
    const V4l2FrameLayout layout{c.pixelFormat, 2, 2, c.bytesPerLine};
    std::vector<uint8_t> converted;
    size_t size = 0;
    // The returned pointer marks the delivered bytes and size receives their count; converted is
    // scratch storage the conversion may fill and point into.
    const uint8_t* delivered = ConvertV4l2Frame(layout, c.node.data(), c.node.size(), converted, &size);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(delivered, delivered + size), c.delivered);
  }
}

TEST(V4l2PixelFormatsTest, UnpaddedFramesPassWithoutACopyAndShortFramesAreRefused) {
  const std::vector<uint8_t> yuyv(2 * 2 * 2, 7);
  std::vector<uint8_t> converted;
  size_t size = 0;
  // With a stride equal to the packed row (2 pixels × 2 bytes = 4), the input pointer itself comes
  // back and no copy is made.
  EXPECT_EQ(ConvertV4l2Frame({V4L2_PIX_FMT_YUYV, 2, 2, 4}, yuyv.data(), yuyv.size(), converted, &size), yuyv.data());
  EXPECT_EQ(size, yuyv.size());
  // One byte short of 2 rows × 4 bytes is refused with nullptr, not padded out.
  EXPECT_EQ(ConvertV4l2Frame({V4L2_PIX_FMT_YUYV, 2, 2, 4}, yuyv.data(), yuyv.size() - 1, converted, &size), nullptr);
  // The last row may stop where its pixels end, before its padding.
  const std::vector<uint8_t> padded(8 + 4, 9);
  // With stride 8, the first row needs all 8 bytes and the last row only its 4 pixel bytes, so 12
  // bytes are accepted.
  EXPECT_NE(ConvertV4l2Frame({V4L2_PIX_FMT_YUYV, 2, 2, 8}, padded.data(), padded.size(), converted, &size), nullptr);
  // An MJPEG frame of 0 bytes is refused even though compressed frames have no size rule from the
  // stride.
  EXPECT_EQ(ConvertV4l2Frame({V4L2_PIX_FMT_MJPEG, 2, 2, 0}, padded.data(), 0, converted, &size), nullptr);
}

}  // namespace
