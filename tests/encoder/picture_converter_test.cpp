// The picture conversions of the video path: every pair of formats and sizes the path meets,
// checked on a picture of four coloured quarters whose colours must survive each conversion.
#include "encoder/picture_converter.h"
#include "tests/encoder/owned_frame.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

struct Bgr {
  int b, g, r;
};
// Top left, top right, bottom left, bottom right.
constexpr std::array<Bgr, 4> Quarters = {{{40, 60, 200}, {30, 190, 70}, {210, 80, 50}, {128, 128, 128}}};

Frame Picture(AVPixelFormat format, int width, int height) {
  Frame frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

int QuarterAt(int x, int y, int width, int height) { return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0); }

// Packed BGR or BGRA only: the quarters are drawn there and read back there.
void DrawQuarters(AVFrame* frame) {
  const int bytes = frame->format == AV_PIX_FMT_BGRA ? 4 : 3;
  for (int y = 0; y < frame->height; ++y) {
    uint8_t* row = frame->data[0] + y * frame->linesize[0];
    for (int x = 0; x < frame->width; ++x) {
      const Bgr c = Quarters[QuarterAt(x, y, frame->width, frame->height)];
      uint8_t* p = row + x * bytes;
      p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
      if (bytes == 4) p[3] = 0xFF;
    }
  }
}

// Each quarter's centre, far from the edges that scaling and 4:2:0 chroma blur.
void ExpectQuarters(const AVFrame* frame, int tolerance) {
  const int bytes = frame->format == AV_PIX_FMT_BGRA ? 4 : 3;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const int x = (quarter % 2 == 0 ? 1 : 3) * frame->width / 4;
    const int y = (quarter < 2 ? 1 : 3) * frame->height / 4;
    const uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * bytes;
    const Bgr want = Quarters[quarter];
    EXPECT_NEAR(p[0], want.b, tolerance) << "quarter " << quarter;
    EXPECT_NEAR(p[1], want.g, tolerance) << "quarter " << quarter;
    EXPECT_NEAR(p[2], want.r, tolerance) << "quarter " << quarter;
    if (bytes == 4) {
      EXPECT_EQ(p[3], 0xFF) << "quarter " << quarter;
    }
  }
}

struct Case {
  const char* name;
  AVPixelFormat from;
  int fromWidth, fromHeight;
  AVPixelFormat through;  // the format the path converts to, then back for the check
  int width, height;
};

class ConversionCase : public testing::TestWithParam<Case> {};

// Out to the case's format and size, and back at that size into the source's packed format.
TEST_P(ConversionCase, KeepsTheColoursOfEachQuarter) {
  const Case& c = GetParam();
  Frame source = Picture(c.from, c.fromWidth, c.fromHeight);
  DrawQuarters(source.get());
  Frame through = Picture(c.through, c.width, c.height);
  Frame back = Picture(c.from, c.width, c.height);
  PictureConverter out, in;
  // Twice: what is built for the first picture serves the second.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(out.Convert(source.get(), through.get()));
    ASSERT_TRUE(in.Convert(through.get(), back.get()));
    ExpectQuarters(back.get(), 6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConversionCase,
    testing::Values(Case{"bgrToHookSize", AV_PIX_FMT_BGR24, 640, 480, AV_PIX_FMT_BGR24, 1920, 1080},
                    Case{"bgraToHookSize", AV_PIX_FMT_BGRA, 640, 480, AV_PIX_FMT_BGRA, 1280, 720},
                    Case{"bgrToEncoder", AV_PIX_FMT_BGR24, 640, 480, AV_PIX_FMT_YUV420P, 640, 480},
                    Case{"bgraToEncoder", AV_PIX_FMT_BGRA, 320, 240, AV_PIX_FMT_YUV420P, 320, 240},
                    Case{"bgrScaledToEncoder", AV_PIX_FMT_BGR24, 640, 480, AV_PIX_FMT_YUV420P, 1920, 1080},
                    Case{"bgrShrunk", AV_PIX_FMT_BGR24, 1280, 720, AV_PIX_FMT_BGR24, 320, 180},
                    Case{"oddSizes", AV_PIX_FMT_BGR24, 641, 479, AV_PIX_FMT_YUV420P, 321, 243},
                    Case{"bgrToOtherFormat", AV_PIX_FMT_BGR24, 640, 480, AV_PIX_FMT_RGB565LE, 800, 600},
                    Case{"sameFormatAndSize", AV_PIX_FMT_BGR24, 640, 480, AV_PIX_FMT_BGR24, 640, 480}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An MJPEG camera's pictures are full-range 4:2:2 (and 4:2:0): they come out in the studio range
// swscale makes of them, over the whole range of values, at the same size and scaled.
TEST(PictureConverter, BringsFullRangeCameraPicturesIntoTheStudioRange) {
  for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ420P}) {
    for (const auto& [width, height] : {std::pair{1920, 1080}, {1024, 576}}) {
      SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " to " + std::to_string(width));
      Frame source = Picture(format, 1920, 1080);
      const int chromaRows = format == AV_PIX_FMT_YUVJ422P ? source->height : source->height / 2;
      // Every value, in smooth ramps along the rows (so that the ways of halving the chroma rows
      // and of scaling agree).
      for (int y = 0; y < source->height; ++y) {
        for (int x = 0; x < source->width; ++x) source->data[0][y * source->linesize[0] + x] = uint8_t(x * 255 / 1919);
      }
      for (int y = 0; y < chromaRows; ++y) {
        for (int x = 0; x < source->width / 2; ++x) {
          source->data[1][y * source->linesize[1] + x] = uint8_t(x * 255 / 959);
          source->data[2][y * source->linesize[2] + x] = uint8_t(255 - x * 255 / 959);
        }
      }
      Frame ours = Picture(AV_PIX_FMT_YUV420P, width, height);
      Frame reference = Picture(AV_PIX_FMT_YUV420P, width, height);
      PictureConverter converter;
      ASSERT_TRUE(converter.Convert(source.get(), ours.get()));
      SwsContext* swscale = sws_getContext(source->width, source->height, format, width, height, AV_PIX_FMT_YUV420P,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr);
      sws_scale(swscale, source->data, source->linesize, 0, source->height, reference->data, reference->linesize);
      sws_freeContext(swscale);
      for (int plane = 0; plane < 3; ++plane) {
        const int planeWidth = plane ? width / 2 : width, planeHeight = plane ? height / 2 : height;
        int worst = 0;
        for (int y = 0; y < planeHeight; ++y) {
          for (int x = 0; x < planeWidth; ++x) {
            worst = std::max(worst, std::abs(ours->data[plane][y * ours->linesize[plane] + x] -
                                             reference->data[plane][y * reference->linesize[plane] + x]));
          }
        }
        EXPECT_LE(worst, 2) << "plane " << plane;
      }
    }
  }
}

TEST(PictureConverter, FollowsTheSourceWhenItsSizeChanges) {
  Frame target = Picture(AV_PIX_FMT_BGR24, 800, 600);
  PictureConverter converter;
  for (const auto& [width, height] : {std::pair{640, 480}, {320, 240}, {640, 480}}) {
    Frame source = Picture(AV_PIX_FMT_BGR24, width, height);
    DrawQuarters(source.get());
    ASSERT_TRUE(converter.Convert(source.get(), target.get()));
    ExpectQuarters(target.get(), 6);
  }
}

TEST(PictureConverter, ReadsABottomUpSource) {
  // A camera's bottom-up rows come as the last row first with a negative stride.
  Frame stored = Picture(AV_PIX_FMT_BGR24, 640, 480);
  DrawQuarters(stored.get());
  AVFrame flipped = *stored;
  flipped.data[0] = stored->data[0] + (stored->height - 1) * stored->linesize[0];
  flipped.linesize[0] = -stored->linesize[0];
  for (const AVPixelFormat format : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P}) {
    SCOPED_TRACE(av_get_pix_fmt_name(format));
    Frame through = Picture(format, 1280, 960);
    Frame back = Picture(AV_PIX_FMT_BGR24, 1280, 960);
    PictureConverter out, in;
    ASSERT_TRUE(out.Convert(&flipped, through.get()));
    ASSERT_TRUE(in.Convert(through.get(), back.get()));
    // Upside down: the top quarters now hold the bottom colours.
    const uint8_t* topLeft = back->data[0] + 240 * back->linesize[0] + 320 * 3;
    EXPECT_NEAR(topLeft[2], Quarters[2].r, 6);
    EXPECT_NEAR(topLeft[0], Quarters[2].b, 6);
  }
}

}  // namespace
