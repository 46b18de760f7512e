// Converting only the areas a hook drew: inside them (widened to whole 2x2 blocks) the planar
// picture must match a whole-picture conversion exactly, and outside them it must be untouched.
#include "encoder/packed_areas.h"
#include "encoder/picture_converter.h"
#include "encoder/picture_pool.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>
#include <random>

namespace {

struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

constexpr int kWidth = 96, kHeight = 64;
constexpr uint8_t kUntouched = 7;

Frame NoisePicture(AVPixelFormat format) {
  Frame frame(AllocatePicture(format, kWidth, kHeight));
  std::mt19937 random(42);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < frame->linesize[0]; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(random());
  return frame;
}

// Whether the 2x2 block holding (x, y) meets the area.
bool BlockMeets(const QRegion& areas, int x, int y) { return areas.intersects(QRect(x & ~1, y & ~1, 2, 2)); }

struct AreasCase {
  const char* name;
  AVPixelFormat packed;
  QRegion areas;
};

class PackedAreas : public ::testing::TestWithParam<AreasCase> {};

TEST_P(PackedAreas, MatchWholeConversionInsideAndLeaveTheRest) {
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
      const bool inside = BlockMeets(areasCase.areas, x, y);
      for (int plane = 0; plane < 3; ++plane) {
        if (plane && (x % 2 || y % 2)) continue;
        const int offset = plane ? y / 2 * planar->linesize[plane] + x / 2 : y * planar->linesize[0] + x;
        const int expected = inside ? whole->data[plane][offset] : kUntouched;
        if (planar->data[plane][offset] != expected && ++wrong <= 5)
          ADD_FAILURE() << "plane " << plane << " at " << x << "," << y << (inside ? " inside" : " outside");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

const AreasCase kAreasCases[] = {
    {"oddPlaceBgr", AV_PIX_FMT_BGR24, QRegion(5, 3, 17, 9)},
    {"oddPlaceBgra", AV_PIX_FMT_BGRA, QRegion(5, 3, 17, 9)},
    {"pastTheEdges", AV_PIX_FMT_BGR24, QRegion(-10, 50, 30, 40) + QRegion(90, -4, 20, 11)},
    {"bandsMeetingOnAnOddRow", AV_PIX_FMT_BGR24, QRegion(0, 0, 40, 13) + QRegion(20, 13, 50, 8)},
    {"nothing", AV_PIX_FMT_BGRA, QRegion()},
};

INSTANTIATE_TEST_SUITE_P(Areas, PackedAreas, ::testing::ValuesIn(kAreasCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
