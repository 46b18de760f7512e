// The picture path of a recording with the hook, per frame: the camera's 640 x 480 BGR picture
// brought to the hook's 1920 x 1080 BGR bitmap, and that bitmap converted to the encoder's
// YUV 4:2:0. Compares the former way (swscale, bicubic, scaled in packed BGR), swscale through
// planar YUV, libyuv through planar YUV, and the engine's PictureConverter (libyuv's format
// changes around swscale's bicubic resize in planar YUV); rounds are interleaved so a loaded
// machine disturbs all alike. Prints the median milliseconds per frame, the ratio to the former
// way, and the PSNR of each way's bitmap and encoder picture against the former way's. The last
// way is the engine's with a hook that drew the built-in photo frame's border: only that border
// goes back into the encoder's picture, which already holds the scaled camera picture; its
// encoder picture is also compared with the engine's whole conversion back.
// Usage: picture_path_bench [rounds] (default 40).
#include "encoder/packed_areas.h"
#include "encoder/picture_converter.h"
#include "platform/sim/test_pattern_picture.h"
#include "util/overlay_spans.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <libyuv.h>

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int SourceWidth = 640, SourceHeight = 480;
constexpr int TargetWidth = 1920, TargetHeight = 1080;

AVFrame* Picture(AVPixelFormat format, int width, int height) {
  AVFrame* frame = av_frame_alloc();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) std::abort();
  return frame;
}

void Scale(SwsContext* context, const AVFrame* from, AVFrame* to) {
  sws_scale(context, from->data, from->linesize, 0, from->height, to->data, to->linesize);
}

SwsContext* Context(const AVFrame* from, const AVFrame* to) {
  return sws_getContext(from->width, from->height, AVPixelFormat(from->format), to->width, to->height,
                        AVPixelFormat(to->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
}

// Over every byte of a BGR picture, or of the three planes of a YUV 4:2:0 one.
double Psnr(const AVFrame* a, const AVFrame* b) {
  const bool planar = a->format == AV_PIX_FMT_YUV420P;
  double squares = 0, bytes = 0;
  for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
    const int width = planar ? (plane ? (a->width + 1) / 2 : a->width) : a->width * 3;
    const int height = planar && plane ? (a->height + 1) / 2 : a->height;
    for (int y = 0; y < height; ++y) {
      const uint8_t* p = a->data[plane] + y * a->linesize[plane];
      const uint8_t* q = b->data[plane] + y * b->linesize[plane];
      for (int x = 0; x < width; ++x) squares += double(p[x] - q[x]) * (p[x] - q[x]);
    }
    bytes += double(width) * height;
  }
  const double mse = squares / bytes;
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Way {
  std::string name;
  std::function<void()> toBitmap;   // camera picture -> hook bitmap
  std::function<void()> toEncoder;  // hook bitmap -> encoder picture
  AVFrame* bitmap;
  AVFrame* encoderPicture;
  std::vector<double> bitmapMs, encoderMs;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Milliseconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  AVFrame* camera = Picture(AV_PIX_FMT_BGR24, SourceWidth, SourceHeight);
  const TestPatternPicture pattern(SourceWidth, SourceHeight);
  pattern.Draw(camera->data[0], 17, 567);
  if (camera->linesize[0] != pattern.RowBytes()) {
    // The pattern writes packed rows; spread them to the frame's stride.
    std::vector<uint8_t> packed(size_t(pattern.RowBytes()) * SourceHeight);
    pattern.Draw(packed.data(), 17, 567);
    for (int y = 0; y < SourceHeight; ++y)
      std::copy_n(packed.data() + y * pattern.RowBytes(), pattern.RowBytes(), camera->data[0] + y * camera->linesize[0]);
  }

  AVFrame* smallYuv = Picture(AV_PIX_FMT_YUV420P, SourceWidth, SourceHeight);
  AVFrame* bigYuv = Picture(AV_PIX_FMT_YUV420P, TargetWidth, TargetHeight);
  const auto encoderPicture = [] { return Picture(AV_PIX_FMT_YUV420P, TargetWidth, TargetHeight); };
  AVFrame* formerPicture = encoderPicture();
  AVFrame* formerBitmap = Picture(AV_PIX_FMT_BGR24, TargetWidth, TargetHeight);
  AVFrame* swsBitmap = Picture(AV_PIX_FMT_BGR24, TargetWidth, TargetHeight);

  SwsContext* formerScale = Context(camera, formerBitmap);
  SwsContext* formerToEncoder = Context(formerBitmap, formerPicture);
  SwsContext* toSmallYuv = Context(camera, smallYuv);
  SwsContext* yuvScale = Context(smallYuv, bigYuv);
  SwsContext* yuvToBitmap = Context(bigYuv, swsBitmap);

  const auto libyuvToI420 = [](const AVFrame* from, AVFrame* to) {
    libyuv::RGB24ToI420(from->data[0], from->linesize[0], to->data[0], to->linesize[0], to->data[1], to->linesize[1],
                        to->data[2], to->linesize[2], from->width, from->height);
  };
  std::vector<Way> ways = {
      {"swscale, bicubic in packed BGR (former)", [&] { Scale(formerScale, camera, formerBitmap); },
       [&] { Scale(formerToEncoder, formerBitmap, formerPicture); }, formerBitmap, formerPicture, {}, {}},
  };
  AVFrame* swsPicture = encoderPicture();
  ways.push_back({"swscale, bicubic through YUV 4:2:0", [&] {
                    Scale(toSmallYuv, camera, smallYuv);
                    Scale(yuvScale, smallYuv, bigYuv);
                    Scale(yuvToBitmap, bigYuv, swsBitmap);
                  },
                  [&] { Scale(formerToEncoder, swsBitmap, swsPicture); }, swsBitmap, swsPicture, {}, {}});
  PictureConverter toBitmap, toEncoder;
  AVFrame* engineBitmap = Picture(AV_PIX_FMT_BGR24, TargetWidth, TargetHeight);
  AVFrame* enginePicture = encoderPicture();
  ways.push_back({"engine: libyuv + swscale bicubic in YUV 4:2:0", [&] { toBitmap.Convert(camera, engineBitmap); },
                  [&] { toEncoder.Convert(engineBitmap, enginePicture); }, engineBitmap, enginePicture, {}, {}});
  for (const auto& [filter, filterName] : {std::pair{libyuv::kFilterBilinear, "bilinear"}, {libyuv::kFilterBox, "box"}}) {
    AVFrame* bitmap = Picture(AV_PIX_FMT_BGR24, TargetWidth, TargetHeight);
    AVFrame* picture = encoderPicture();
    ways.push_back({std::string("libyuv, ") + filterName + " through YUV 4:2:0",
                    [&, filter = filter, bitmap] {
                      libyuvToI420(camera, smallYuv);
                      libyuv::I420Scale(smallYuv->data[0], smallYuv->linesize[0], smallYuv->data[1], smallYuv->linesize[1],
                                        smallYuv->data[2], smallYuv->linesize[2], SourceWidth, SourceHeight,
                                        bigYuv->data[0], bigYuv->linesize[0], bigYuv->data[1], bigYuv->linesize[1],
                                        bigYuv->data[2], bigYuv->linesize[2], TargetWidth, TargetHeight, filter);
                      libyuv::I420ToRGB24(bigYuv->data[0], bigYuv->linesize[0], bigYuv->data[1], bigYuv->linesize[1],
                                          bigYuv->data[2], bigYuv->linesize[2], bitmap->data[0], bitmap->linesize[0],
                                          TargetWidth, TargetHeight);
                    },
                    [&, bitmap, picture] { libyuvToI420(bitmap, picture); }, bitmap, picture, {}, {}});
  }

  // A photo frame like the built-in one at the target size (a border around a white oval opening),
  // and the area the hook tells it drew.
  QImage photoFrame(TargetWidth, TargetHeight, QImage::Format_BGR888);
  photoFrame.fill(QColor(120, 60, 30));
  {
    QPainter painter(&photoFrame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(88 * TargetWidth / 640, 56 * TargetHeight / 480, 464 * TargetWidth / 640,
                              368 * TargetHeight / 480));
  }
  const QRegion border = OpaqueSpans(photoFrame, 0xFFFFFF).Outline();
  PictureConverter toAreasPicture, areasToBitmap;
  AVFrame* areasBitmap = Picture(AV_PIX_FMT_BGR24, TargetWidth, TargetHeight);
  AVFrame* areasPicture = encoderPicture();
  ways.push_back({"engine, only the photo frame's border back",
                  [&] {
                    if (toAreasPicture.Convert(camera, areasPicture)) areasToBitmap.Convert(areasPicture, areasBitmap);
                  },
                  [&] { ConvertAreasToPlanar(areasBitmap, areasPicture, border); }, areasBitmap, areasPicture, {}, {}});

  for (int round = 0; round < rounds; ++round) {
    for (Way& way : ways) {
      way.bitmapMs.push_back(Milliseconds(way.toBitmap));
      way.encoderMs.push_back(Milliseconds(way.toEncoder));
    }
  }
  const double former = Median(ways[0].bitmapMs) + Median(ways[0].encoderMs);
  std::printf("%dx%d BGR -> %dx%d BGR bitmap -> YUV 4:2:0, median of %d rounds\n", SourceWidth, SourceHeight, TargetWidth,
              TargetHeight, rounds);
  for (const Way& way : ways) {
    const double toBitmap = Median(way.bitmapMs), toEncoder = Median(way.encoderMs);
    std::printf("%-48s to bitmap %6.2f ms  to encoder %5.2f ms  total %6.2f ms  %.2fx former  "
                "PSNR bitmap %.1f dB, encoder picture %.1f dB\n",
                way.name.c_str(), toBitmap, toEncoder, toBitmap + toEncoder, (toBitmap + toEncoder) / former,
                Psnr(way.bitmap, formerBitmap), Psnr(way.encoderPicture, formerPicture));
  }
  std::printf("only the border back against the engine's whole conversion back: encoder picture PSNR %.1f dB\n",
              Psnr(areasPicture, enginePicture));
  return 0;
}
