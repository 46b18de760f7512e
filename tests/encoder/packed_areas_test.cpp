// Converting only chosen areas, both ways: inside them (widened to whole 2x2 blocks into planar,
// to an even first column into packed) the target must match a whole-picture conversion
// exactly, and outside them it must be untouched.
#include "encoder/packed_areas.h"
#include "encoder/picture_converter.h"
#include "tests/encoder/owned_frame.h"
#include "encoder/picture_pool.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>
#include <random>

namespace {

// Both sides are even, so 2x2 blocks tile the picture exactly: 48 by 32 blocks. kUntouched marks
// target bytes that no conversion has written.
constexpr int kWidth = 96, kHeight = 64;
constexpr uint8_t kUntouched = 7;

// Only plane 0 is filled, which for the packed formats holds every pixel; the row loop runs over
// the whole linesize, padding included, and the fixed seed 42 gives the same noise on every run.
Frame NoisePicture(AVPixelFormat format) {
  Frame frame(AllocatePicture(format, kWidth, kHeight));
  std::mt19937 random(42);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < frame->linesize[0]; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(random());
  return frame;
}

// Whether the 2x2 block holding (x, y) meets the area.
bool BlockMeets(const QRegion& areas, int x, int y) { return areas.intersects(QRect(x & ~1, y & ~1, 2, 2)); }

// Whether the pixel, or the one right of it when it is on an even column, lies in the area.
bool PairMeets(const QRegion& areas, int x, int y) {
  // For an area starting at column 5, pixel 4 counts through its right neighbour 5, while pixel 5
  // counts only because it lies in the area itself.
  return areas.contains(QPoint(x, y)) || (x % 2 == 0 && areas.contains(QPoint(x + 1, y)));
}

struct AreasCase {
  const char* name;
  AVPixelFormat packed;
  QRegion areas;
};

class PackedAreas : public ::testing::TestWithParam<AreasCase> {};

// A whole-picture conversion is the reference; the area conversion writes into a planar picture
// prefilled with kUntouched, and the two must agree inside the widened area.
TEST_P(PackedAreas, ToPlanarMatchWholeConversionInsideAndLeaveTheRest) {
  const AreasCase& areasCase = GetParam();
  const Frame packed = NoisePicture(areasCase.packed);
  const Frame whole(AllocatePicture(AV_PIX_FMT_YUV420P, kWidth, kHeight));
  PictureConverter converter;
  ASSERT_TRUE(converter.Convert(packed.get(), whole.get()));

  const Frame planar(AllocatePicture(AV_PIX_FMT_YUV420P, kWidth, kHeight));
  for (int plane = 0; plane < 3; ++plane)
    std::fill_n(planar->data[plane], planar->linesize[plane] * (plane ? kHeight / 2 : kHeight), kUntouched);
  ASSERT_TRUE(CanConvertAreas(areasCase.packed, AV_PIX_FMT_YUV420P));
  ConvertAreasToPlanar(packed.get(), planar.get(), areasCase.areas);

  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A pixel counts as inside when its 2x2 block meets the area: with the area at (5,3), pixel
      // (4,2) is inside because its block reaches (5,3).
      const bool inside = BlockMeets(areasCase.areas, x, y);
      for (int plane = 0; plane < 3; ++plane) {
        // Each chroma sample stands for a 2x2 block, so it is checked once, at the block's pixel
        // with even column and even row.
        if (plane && (x % 2 || y % 2)) continue;
        const int offset = plane ? y / 2 * planar->linesize[plane] + x / 2 : y * planar->linesize[0] + x;
        const int expected = inside ? whole->data[plane][offset] : kUntouched;
        // Every mismatch is counted, but only the first five are reported, to keep the output
        // short.
        if (planar->data[plane][offset] != expected && ++wrong <= 5)
          ADD_FAILURE() << "plane " << plane << " at " << x << "," << y << (inside ? " inside" : " outside");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// An odd position, areas past every edge of the picture, two bands meeting on odd row 13 so that
// blocks on rows 12 and 13 touch both bands, and an empty region.
const AreasCase kAreasCases[] = {
    {"oddPlaceBgr", AV_PIX_FMT_BGR24, QRegion(5, 3, 17, 9)},
    {"oddPlaceBgra", AV_PIX_FMT_BGRA, QRegion(5, 3, 17, 9)},
    {"pastTheEdges", AV_PIX_FMT_BGR24, QRegion(-10, 50, 30, 40) + QRegion(90, -4, 20, 11)},
    {"bandsMeetingOnAnOddRow", AV_PIX_FMT_BGR24, QRegion(0, 0, 40, 13) + QRegion(20, 13, 50, 8)},
    {"nothing", AV_PIX_FMT_BGRA, QRegion()},
};

// The planar source is made from noise, and converting all of it back to packed gives the
// reference.
TEST_P(PackedAreas, FromPlanarMatchWholeConversionInsideAndLeaveTheRest) {
  const AreasCase& areasCase = GetParam();
  const Frame planar(AllocatePicture(AV_PIX_FMT_YUV420P, kWidth, kHeight));
  PictureConverter toPlanar;
  ASSERT_TRUE(toPlanar.Convert(NoisePicture(areasCase.packed).get(), planar.get()));
  const Frame whole(AllocatePicture(areasCase.packed, kWidth, kHeight));
  PictureConverter toPacked;
  ASSERT_TRUE(toPacked.Convert(planar.get(), whole.get()));

  const Frame packed(AllocatePicture(areasCase.packed, kWidth, kHeight));
  std::fill_n(packed->data[0], packed->linesize[0] * kHeight, kUntouched);
  ConvertAreasToPacked(planar.get(), packed.get(), areasCase.areas);

  // Bytes per pixel; only three channels are compared, so the fourth byte of BGRA is never
  // checked.
  const int bytes = areasCase.packed == AV_PIX_FMT_BGRA ? 4 : 3;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = PairMeets(areasCase.areas, x, y);
      for (int channel = 0; channel < 3; ++channel) {
        const int offset = y * packed->linesize[0] + x * bytes + channel;
        const int expected = inside ? whole->data[0][offset] : kUntouched;
        if (packed->data[0][offset] != expected && ++wrong <= 5)
          ADD_FAILURE() << "channel " << channel << " at " << x << "," << y << (inside ? " inside" : " outside");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Each instance is named after its case, so a failure shows which area set it was.
INSTANTIATE_TEST_SUITE_P(Areas, PackedAreas, ::testing::ValuesIn(kAreasCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
