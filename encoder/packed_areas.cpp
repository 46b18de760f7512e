/*
 * Converts rectangles of a picture between BGR24 or BGRA and YUV 4:2:0 with libyuv, one call per
 * rectangle of the region after clipping it to the picture. Each call gets pointers moved to the
 * rectangle's corner in every plane, with chroma offsets halved, and the frames' own strides, so
 * libyuv writes only inside that rectangle.
 */
#include "encoder/packed_areas.h"

#include <libyuv.h>

#include <algorithm>

bool CanConvertAreas(AVPixelFormat packed, AVPixelFormat planar) {
  return planar == AV_PIX_FMT_YUV420P && (packed == AV_PIX_FMT_BGR24 || packed == AV_PIX_FMT_BGRA);
}

void ConvertAreasToPlanar(const AVFrame* packed, AVFrame* planar, const QRegion& areas) {
  const bool bgra = packed->format == AV_PIX_FMT_BGRA;
  const int bytes = bgra ? 4 : 3;
  const QRect picture(0, 0, planar->width, planar->height);
  for (const QRect& area : areas & picture) {
    // Rounds outward to whole 2x2 blocks, so each block's chroma is averaged from all four pixels
    // as in a whole-picture conversion. For example, x 3 and width 4 give left 2 and right 8. An
    // odd picture edge caps right or bottom.
    const int left = area.left() & ~1, top = area.top() & ~1;
    const int right = std::min(picture.width(), (area.x() + area.width() + 1) & ~1);
    const int bottom = std::min(picture.height(), (area.y() + area.height() + 1) & ~1);
    const uint8_t* source = packed->data[0] + top * packed->linesize[0] + left * bytes;
    uint8_t* y = planar->data[0] + top * planar->linesize[0] + left;
    uint8_t* u = planar->data[1] + top / 2 * planar->linesize[1] + left / 2;
    uint8_t* v = planar->data[2] + top / 2 * planar->linesize[2] + left / 2;
    // libyuv's RGB24 is FFmpeg's BGR24, and its ARGB is FFmpeg's BGRA.
    const auto convert = bgra ? libyuv::ARGBToI420 : libyuv::RGB24ToI420;
    convert(source, packed->linesize[0], y, planar->linesize[0], u, planar->linesize[1], v, planar->linesize[2],
            right - left, bottom - top);
  }
}

void ConvertAreasToPacked(const AVFrame* planar, AVFrame* packed, const QRegion& areas) {
  const bool bgra = packed->format == AV_PIX_FMT_BGRA;
  const int bytes = bgra ? 4 : 3;
  const auto convert = bgra ? libyuv::I420ToARGB : libyuv::I420ToRGB24;
  // Rows from `top` on, which must be even unless there is one: libyuv pairs a call's rows
  // from its first.
  const auto rows = [&](int left, int right, int top, int count) {
    const uint8_t* y = planar->data[0] + top * planar->linesize[0] + left;
    const uint8_t* u = planar->data[1] + top / 2 * planar->linesize[1] + left / 2;
    const uint8_t* v = planar->data[2] + top / 2 * planar->linesize[2] + left / 2;
    uint8_t* target = packed->data[0] + top * packed->linesize[0] + left * bytes;
    convert(y, planar->linesize[0], u, planar->linesize[1], v, planar->linesize[2], target, packed->linesize[0],
            right - left, count);
  };
  for (const QRect& area : areas & QRect(0, 0, planar->width, planar->height)) {
    const int left = area.left() & ~1, right = area.x() + area.width();
    int top = area.top();
    const int bottom = area.y() + area.height();
    // An odd first row goes alone and reads chroma row top / 2, which it shares with the row
    // above. For example, rows 3 to 6 become row 3, then rows 4 to 6 from an even start.
    if (top % 2) rows(left, right, top++, 1);
    if (top < bottom) rows(left, right, top, bottom - top);
  }
}
