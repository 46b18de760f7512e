#pragma once
// Converts chosen areas between a packed picture (BGR24 or BGRA) and a planar YUV 4:2:0 picture
// of the same size, leaving the rest of the target as it is: once a hook has drawn on part of a
// picture only that part needs converting back, and pixels the hook will cover anyway need not
// be converted for it. A converted area matches a whole-picture conversion.

extern "C" {
#include <libavutil/frame.h>
}

#include <QRegion>

bool CanConvertAreas(AVPixelFormat packed, AVPixelFormat planar);

// `packed` and `planar` have the same size and formats CanConvertAreas accepts. Each area is
// widened to whole 2x2 blocks, which share their chroma.
void ConvertAreasToPlanar(const AVFrame* packed, AVFrame* planar, const QRegion& areas);
// The other way; an area that starts on an odd column also gets the pixel left of it.
void ConvertAreasToPacked(const AVFrame* planar, AVFrame* packed, const QRegion& areas);
